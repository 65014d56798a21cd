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


def reported(name, line, folder="AppLogic/Reducers"):
    with tempfile.TemporaryDirectory() as app:
        os.makedirs(os.path.join(app, folder))
        with open(os.path.join(app, folder, name), "w", encoding="utf-8") as source:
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

    def test_file_database_and_process_calls_are_reported_in_each_guarded_folder(self):
        cases = [
            ("    QFile file(path);", "a file call"),
            ("    const QFileInfo info(path);", "a file call"),
            ("    QDir().mkpath(folder);", "a file call"),
            ("    QDirIterator entries(path, QDir::Files);", "a file call"),
            ("    QSaveFile file(path);", "a file call"),
            ("    QFileSystemWatcher watcher;", "a file call"),
            ("    for (const auto& entry : std::filesystem::directory_iterator(path)) {", "a file call"),
            ("    FILE* file = fopen(name, \"r\");", "a file call"),
            ("    return FolderFiles::isVisibleFolder(url);", "a file call"),
            ("    const GalleryItemSet items = FolderFiles::scanGalleryItems(folder, extensions);", "a file call"),
            ("    const ListFiles::FileText file = ListFiles::readFile(listFileName());", "a file call"),
            ("    sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);", "a database call"),
            ("    Database& database = Database::defaultDatabase();", "a database call"),
            ("    QProcess exiftool;", "a process call"),
            ("    std::system(\"exiftool -ver\");", "a process call"),
        ]
        for folder in ("AppLogic/Reducers", "AppLogic/Data", "view"):
            for line, what in cases:
                with self.subTest(folder=folder, line=line):
                    found = reported("FolderCases.cpp", line, folder)
                    self.assertEqual(len(found), 1, found)
                    self.assertTrue(found[0].startswith(folder + "/FolderCases.cpp:2: " + what), found)

    def test_the_state_and_the_view_models_may_use_the_main_queue_and_the_settings(self):
        for folder in ("AppLogic/Data", "view"):
            for line in ("    MainQueue::async([] {});", "    return Settings::gallery().minGridItemSize;",
                         "    static int minimumGridItemSize();"):
                with self.subTest(folder=folder, line=line):
                    self.assertEqual(reported("GalleryViewModel.cpp", line, folder), [])
        found = reported("GalleryViewModel.cpp", "    TestExif::shared().readTagsForKeys(keys, path);", "view")
        self.assertEqual(len(found), 1, found)

    def test_no_view_file_is_exempt(self):
        cases = [
            ("FolderTreeModel.cpp", "    const QDir folder(path);"),
            ("FolderTreeModel.h", "    QFileSystemWatcher watcher_;"),
            ("FlipPhotoViewModel.cpp", "    if (QFileInfo(path).isDir()) {"),
            ("GalleryItemModel.cpp", "    const QFileInfo file(item.imageUrl().toLocalFile());"),
            ("GedcomEditorLogic.cpp", "    editor().showMessage(tr(\"Reading %1\").arg(QFileInfo(path).fileName()));"),
        ]
        for name, line in cases:
            with self.subTest(name=name):
                found = reported(name, line, "view")
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith("view/" + name + ":2: a file call"), found)

    def test_the_view_services_may_name_the_disk_reads_they_hand_on(self):
        line = "        .isVisibleFolder = &FolderFiles::isVisibleFolder,"
        self.assertEqual(reported("ViewServices.cpp", line, "view"), [])

    def test_what_the_rule_allows_is_not_reported(self):
        cases = [
            ("PlaceCases.cpp", "    // VXGeocoder::shared() answers on its own thread"),
            ("PlaceCases.cpp", "    static const QString event = QStringLiteral(\"GEDCOMSave\");"),
            ("PlaceCases.cpp", "    static constexpr int provider = 2;"),
            ("PlaceCases.cpp", "static std::uint64_t fileScopeIsNotAFunctionLocal();"),
            ("PlaceCases.cpp", "    context.services().playSound(QStringLiteral(\"ToggleDown\"));"),
            ("PlaceCases.txt", "    MainQueue::async([] {});"),
            ("PlaceCases.cpp", "#include <QFileInfo>"),
            ("PlaceCases.cpp", "    const QString name = QStringLiteral(\"the file system\");"),
            ("PlaceCases.cpp", "    context.services().folderFiles.listGalleryItems(folder, extensions);"),
            ("PlaceCases.cpp", "    folders.reopen(item);"),
        ]
        for name, line in cases:
            with self.subTest(name=name, line=line):
                self.assertEqual(reported(name, line), [])


if __name__ == "__main__":
    unittest.main()
