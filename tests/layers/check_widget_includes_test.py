"""The include rule of scripts/check-include-layers: an include to a higher layer is reported, and
the widgets include only their own layer, the view-models and the base."""
import importlib.machinery
import importlib.util
import os
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "scripts", "check-include-layers")
loader = importlib.machinery.SourceFileLoader("check_include_layers", SCRIPT)
spec = importlib.util.spec_from_loader(loader.name, loader)
check = importlib.util.module_from_spec(spec)
loader.exec_module(check)

HEADERS = ["base/Paths.h", "Model/Place.h", "metadata/Metadata.h", "config/Settings.h",
           "AppLogic/Data/InterfaceState.h", "AppLogic/Reducers/ContactsLookup.h", "shell/StartupTrace.h",
           "view/ViewContext.h", "ui/MainWindow.h"]


def reported(source, target):
    with tempfile.TemporaryDirectory() as app:
        for header in HEADERS:
            os.makedirs(os.path.join(app, os.path.dirname(header)), exist_ok=True)
            open(os.path.join(app, header), "w", encoding="utf-8").close()
        os.makedirs(os.path.join(app, os.path.dirname(source)), exist_ok=True)
        with open(os.path.join(app, source), "a", encoding="utf-8") as text:
            text.write("#include <QString>\n#include \"" + target + "\"\n")
        return list(check.wrong_includes(app))


class IncludeRule(unittest.TestCase):
    def test_each_wrong_include_is_reported_at_its_line_with_its_reason(self):
        cases = [
            ("ui/Splash.cpp", "shell/StartupTrace.h", "ui includes only base, ui, view"),
            ("ui/panels/Panel.cpp", "AppLogic/Reducers/ContactsLookup.h", "ui includes only base, ui, view"),
            ("ui/widgets/Field.h", "Model/Place.h", "ui includes only base, ui, view"),
            ("ui/SplitPane.h", "AppLogic/Data/InterfaceState.h", "ui includes only base, ui, view"),
            ("ui/Splash.cpp", "config/Settings.h", "ui includes only base, ui, view"),
            ("view/Model.cpp", "ui/MainWindow.h", "view may not include ui"),
            ("Model/Item.cpp", "metadata/Metadata.h", "Model may not include metadata"),
        ]
        for source, target, reason in cases:
            with self.subTest(source=source, target=target):
                self.assertEqual(reported(source, target), [f"{source}:2: includes {target} ({reason})"])

    def test_what_the_rule_allows_is_not_reported(self):
        cases = [
            ("ui/MainWindow.cpp", "view/ViewContext.h"),
            ("ui/widgets/Cell.cpp", "base/Paths.h"),
            ("ui/panels/Panel.cpp", "ui/MainWindow.h"),
            ("view/Model.cpp", "shell/StartupTrace.h"),
            ("view/Model.cpp", "Model/Place.h"),
            ("main.cpp", "ui/MainWindow.h"),
            ("ui/Splash.cpp", "NotInTheTree.h"),
        ]
        for source, target in cases:
            with self.subTest(source=source, target=target):
                self.assertEqual(reported(source, target), [])


if __name__ == "__main__":
    unittest.main()
