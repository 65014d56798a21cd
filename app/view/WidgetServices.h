#pragma once

// The program's hooks that the widgets set up or call: the storyboard's registry of windows and
// panels, the image decoder, the start-up marks and the user's notices. The widgets reach these
// through here, and nothing else below the view-models.
#include "AppLogic/Data/Storyboard.h"
#include "Model/ScaledImageDecoder.h"
#include "shell/StartupTrace.h"
#include "shell/UserNotice.h"
