#pragma once

// The values below the view-models that the widgets show and hand back: scenes, panels and window
// controllers, the data state, the intents, places, metadata and its detectors, and the menu's
// commands. The widgets reach these through here, and nothing else below the view-models.
#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/DataState.h"
#include "AppLogic/Data/InterfaceState.h"
#include "Model/MetadataDetector.h"
#include "Model/Place.h"
#include "metadata/Metadata.h"
#include "shell/MenuCommand.h"
