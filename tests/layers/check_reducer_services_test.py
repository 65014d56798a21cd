"""The reducer rule of scripts/check-include-layers: each way of reaching past the services
is reported with its file and line, and what is allowed is not."""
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


def reported(name, line):
    with tempfile.TemporaryDirectory() as app:
        folder = os.path.join(app, "AppLogic", "Reducers")
        os.makedirs(folder)
        with open(os.path.join(folder, name), "w", encoding="utf-8") as source:
            source.write("#include \"AppLogic/Reducers/DataEffects.h\"\n" + line + "\n")
        return list(check.reaching_past_services(app))


class ReducerServicesRule(unittest.TestCase):
    def test_each_way_past_the_services_is_reported_at_its_line(self):
        cases = [
            ("VXGeocoder::shared().geocodeAddress(text, 1, done);", "a shared instance"),
            ("    MainQueue::async([] {});", "the main queue"),
            ("    NamedSound::play(QStringLiteral(\"ToggleDown\"));", "a named sound"),
            ("    const QString name = Settings::places().fileName;", "the program's Settings"),
            ("    static std::uint64_t sequence = 0;", "a function-local static counter"),
            ("    static int calls = 0;", "a function-local static counter"),
            ("    static RequestSequence sequence;", "a function-local static counter"),
            ("    static std::atomic<int> number;", "a function-local static counter"),
        ]
        for line, what in cases:
            with self.subTest(line=line):
                found = reported("PlaceCases.cpp", line)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith("AppLogic/Reducers/PlaceCases.cpp:2: " + what), found)

    def test_what_the_rule_allows_is_not_reported(self):
        cases = [
            ("PlaceCases.cpp", "    // VXGeocoder::shared() answers on its own thread"),
            ("PlaceCases.cpp", "    static const QString event = QStringLiteral(\"GEDCOMSave\");"),
            ("PlaceCases.cpp", "    static constexpr int provider = 2;"),
            ("PlaceCases.cpp", "static std::uint64_t fileScopeIsNotAFunctionLocal();"),
            ("PlaceCases.cpp", "    context.services().playSound(QStringLiteral(\"ToggleDown\"));"),
            ("PlaceCases.txt", "    MainQueue::async([] {});"),
        ]
        for name, line in cases:
            with self.subTest(name=name, line=line):
                self.assertEqual(reported(name, line), [])


if __name__ == "__main__":
    unittest.main()
