// The window's run as one transaction on Export, clicked through the Qt
// window: a failed run over an older export leaves every file of Export as
// it was, a converter holding the folder's lock stops the run before it
// does anything, an Export that is a file fails at the first file, and a
// window killed at random steps of its run leaves one export whole, which the
// next run (converter or window) settles.
#include <QPushButton>
#include <QtTest>
#include <optional>
#include <random>
#include <string>

#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "support/lock_holder.h"
#include "support/run_program.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"
#include "ui/qt/application.h"
#include "ui/qt/failure_display.h"
#include "ui_test_support.h"

class WindowTransactionTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void AFailedRunLeavesAnOlderExportAsItWas_data();
  void AFailedRunLeavesAnOlderExportAsItWas();
  void AConverterHoldingTheLockStopsTheRunBeforeItWrites();
  void AnExportThatIsAFileFailsAtTheFirstFile();
  void AWindowKilledAtRandomStepsIsSettledByTheNextRun();

 private:
  std::vector<ui::FailureBox> shown_;
};

namespace {

using Bytes = std::vector<std::uint8_t>;
// Every entry of a folder by name: a file's bytes, a folder as the mark
// "<folder>", so that a staging folder left behind shows.
using Snapshot = std::map<std::string, Bytes>;

const Bytes kFolderMark = {'<', 'f', 'o', 'l', 'd', 'e', 'r', '>'};

Snapshot Entries(const std::filesystem::path& folder) {
  Snapshot entries;
  for (const std::string& name : testing_support::SortedFileNames(folder)) {
    const std::filesystem::path path = folder / name;
    entries[name] = std::filesystem::is_directory(path) ? kFolderMark : testing_support::ReadBytes(path);
  }
  return entries;
}

std::string Names(const Snapshot& snapshot) {
  std::string names;
  for (const auto& [name, bytes] : snapshot) names += name + " ";
  return names;
}

// The older export and the run over it: slots 1 to 3 converted once from
// GIFs of one look, then slots 1 and 2 from GIFs of another, slot 3 as the
// case gives it.
struct Scene {
  testing_support::TempDir folder;
  std::filesystem::path exe = folder / "tessevar";
  std::filesystem::path export_folder = folder / "Export";
  std::map<int, std::filesystem::path> old_gifs, new_gifs;

  Scene() {
    for (int slot = 1; slot <= 3; ++slot) {
      old_gifs[slot] = folder / ("old" + std::to_string(slot) + ".gif");
      new_gifs[slot] = folder / ("new" + std::to_string(slot) + ".gif");
      // Two frames a block before, one after: the older export has frame
      // files the new one does not write.
      ui_testing::WriteCreatureGif(old_gifs[slot], 14 + slot, 12, 2, slot);
      ui_testing::WriteCreatureGif(new_gifs[slot], 18 + slot, 14, 1, 10 + slot);
    }
  }
};

void SetSlots(ui_testing::TestForm& form, const std::map<int, std::filesystem::path>& gifs) {
  for (const auto& [slot, path] : gifs) form.SetSlotPath(slot, path);
}

}  // namespace

void WindowTransactionTest::init() {
  shown_.clear();
  ui::SetFailurePresenter([this](const ui::FailureBox& box) { shown_.push_back(box); });
}

void WindowTransactionTest::cleanup() { ui::SetFailurePresenter({}); }

void WindowTransactionTest::AFailedRunLeavesAnOlderExportAsItWas_data() {
  QTest::addColumn<QString>("fault");
  QTest::newRow("slot 3's GIF missing") << QStringLiteral("missing");
  QTest::newRow("a frame file of slot 2 held open by another program") << QStringLiteral("frame");
  QTest::newRow("liste.txt held open by another program") << QStringLiteral("liste");
}

void WindowTransactionTest::AFailedRunLeavesAnOlderExportAsItWas() {
  QFETCH(QString, fault);
  Scene scene;
  ui_testing::TestForm form(scene.exe);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  SetSlots(form, scene.old_gifs);
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  QVERIFY(shown_.empty());
  const Snapshot before = Entries(scene.export_folder);
  QVERIFY(before.count("liste.txt") == 1 && before.count("10_1.bmp") == 1);

  SetSlots(form, scene.new_gifs);
  std::optional<testing_support::LockHolder> other;
  QString expected;
  int failing_slot = 0;
  if (fault == "missing") {
    const std::filesystem::path missing = scene.folder / "missing.gif";
    form.SetSlotPath(3, missing);
    expected = QStringLiteral("Cannot open file \"%1\". %2.")
                   .arg(QString::fromStdString(platform::DisplayPath(missing)),
                        QString::fromStdString(platform::SystemErrorText(testing_support::kFileNotFound)));
    failing_slot = 3;
  } else {
    const std::filesystem::path held = scene.export_folder / (fault == "frame" ? "7_0.bmp" : "liste.txt");
    other.emplace(held);
    expected = QStringLiteral("Cannot create file \"%1\". %2.")
                   .arg(QString::fromStdString(platform::DisplayPath(held)),
                        QString::fromStdString(platform::SystemErrorText(testing_support::kSharingViolation)));
    failing_slot = fault == "frame" ? 2 : 0;
  }
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  other.reset();
  QCOMPARE(shown_.size(), std::size_t{1});
  QCOMPARE(shown_[0].text, expected);
  // Every file as it was, byte for byte; no staging folder, no temporary
  // file.
  const Snapshot after = Entries(scene.export_folder);
  QCOMPARE(Names(after), Names(before));
  QVERIFY(after == before);
  // The window as a failed run leaves it: the failing slot yellow, the
  // others normal, Convert back.
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    QCOMPARE(form.SlotField(slot)->palette().color(QPalette::Base),
             slot == failing_slot ? ui_testing::kYellow : ui::clWindow());
  QVERIFY(form.Button1->isEnabled());

  // Mended, the next run writes the new export over the older one; the
  // older frame files it does not write stay.
  SetSlots(form, scene.new_gifs);
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  QCOMPARE(shown_.size(), std::size_t{1});
  const Snapshot written = Entries(scene.export_folder);
  QVERIFY(written.at("liste.txt") != before.at("liste.txt"));
  QCOMPARE(written.at("10_1.bmp"), before.at("10_1.bmp"));
  QCOMPARE(Names(written), Names(before));
}

void WindowTransactionTest::AConverterHoldingTheLockStopsTheRunBeforeItWrites() {
  Scene scene;
  ui_testing::TestForm form(scene.exe);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  SetSlots(form, scene.old_gifs);
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const Snapshot before = Entries(scene.export_folder);
  const int progress = form.ProgressBar->value();

  SetSlots(form, scene.new_gifs);
  {
    // The lock a converter run holds on the folder while it writes.
    std::optional<platform::FolderLock> converter = platform::FolderLock::Take(scene.export_folder, false);
    QVERIFY(converter.has_value());
    QTest::mouseClick(form.Button1, Qt::LeftButton);
  }
  QCOMPARE(shown_.size(), std::size_t{1});
  QCOMPARE(shown_[0].text, QStringLiteral("another run is writing into \"%1\"; nothing was written.")
                               .arg(QString::fromStdString(platform::DisplayPath(scene.export_folder))));
  QVERIFY(Entries(scene.export_folder) == before);
  // Nothing of a run was shown: every field normal, the bar where it was,
  // Convert usable.
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    QCOMPARE(form.SlotField(slot)->palette().color(QPalette::Base), ui::clWindow());
  QCOMPARE(form.ProgressBar->value(), progress);
  QVERIFY(form.Button1->isEnabled());
  QVERIFY(!form.Form().Running());
  // Once the converter is done, the same click goes through.
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  QCOMPARE(shown_.size(), std::size_t{1});
  QVERIFY(Entries(scene.export_folder).at("liste.txt") != before.at("liste.txt"));
}

void WindowTransactionTest::AnExportThatIsAFileFailsAtTheFirstFile() {
  Scene scene;
  const Bytes mine = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
  testing_support::WriteBytes(scene.export_folder, mine);
  ui_testing::TestForm form(scene.exe);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const QString reason = QString::fromStdString(platform::SystemErrorText(testing_support::kNotAFolder)) + ".";
  auto cannot_create = [&](const char* name) {
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(QString::fromStdString(platform::DisplayPath(scene.export_folder / name)), reason);
  };
  // No slot changed: liste.txt is the first file; slot 2 changed: its first
  // frame file.
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  form.SetSlotPath(2, scene.new_gifs[2]);
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  QCOMPARE(shown_.size(), std::size_t{2});
  QCOMPARE(shown_[0].text, cannot_create("liste.txt"));
  QCOMPARE(shown_[1].text, cannot_create("5_0.bmp"));
  QCOMPARE(testing_support::ReadBytes(scene.export_folder), mine);
  QCOMPARE(Names(Entries(scene.folder.path())), std::string("Export new1.gif new2.gif new3.gif old1.gif old2.gif old3.gif "));
  QCOMPARE(form.SlotField(2)->palette().color(QPalette::Base), ui_testing::kYellow);
  QVERIFY(form.Button1->isEnabled());
}

// The window program killed right after a step at which a file in Export
// changes (TESSEVAR_CRASH_AT), in a run of two slots over an older export:
// at steps one to four apart, drawn at random (seeded, so that a failure
// repeats), across the whole run. After each
// kill the folder holds the older export, the new one, or, for a moment of
// the swap, no liste.txt: never a liste.txt beside frame files of the other
// run, never a torn file. A converter run then settles it, and a window
// run after that writes the new export whole.
void WindowTransactionTest::AWindowKilledAtRandomStepsIsSettledByTheNextRun() {
  Scene scene;
  scene.old_gifs.erase(3);
  scene.new_gifs.erase(3);
  // The older export and the new one, each written by a window run into a
  // folder of its own.
  const std::filesystem::path old_exe = scene.folder / "old" / "tessevar";
  const std::filesystem::path new_exe = scene.folder / "new" / "tessevar";
  std::filesystem::create_directories(old_exe.parent_path());
  std::filesystem::create_directories(new_exe.parent_path());
  for (const auto& [exe, gifs] : {std::pair{old_exe, scene.old_gifs}, std::pair{new_exe, scene.new_gifs}}) {
    ui_testing::TestForm form(exe);
    SetSlots(form, gifs);
    form.Form().Button1Click();
  }
  const Snapshot old_export = Entries(old_exe.parent_path() / "Export");
  Snapshot new_export = old_export;  // the older frame files the new run does not write stay
  for (const auto& [name, bytes] : Entries(new_exe.parent_path() / "Export")) new_export[name] = bytes;

  std::vector<std::string> child = {TESSEVAR_WINDOW_CRASH_PROGRAM, platform::DisplayPath(scene.exe)};
  for (const auto& [slot, path] : scene.new_gifs) child.push_back(std::to_string(slot) + "=" + platform::DisplayPath(path));
  std::vector<std::string> convert = {TESSEVAR_CONVERT_PROGRAM, "-q", "-o", platform::DisplayPath(scene.export_folder)};
  for (const auto& [slot, path] : scene.new_gifs) convert.push_back(std::to_string(slot) + "=" + platform::DisplayPath(path));

  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> stride(1, 4);
  int killed = 0;
  for (int step = 1; step < 1000; step += stride(random)) {
    std::filesystem::remove_all(scene.export_folder);
    std::filesystem::create_directories(scene.export_folder);
    for (const auto& [name, bytes] : old_export) testing_support::WriteBytes(scene.export_folder / name, bytes);
    qputenv("TESSEVAR_CRASH_AT", QByteArray::number(step));
    const testing_support::ProgramResult crashed = testing_support::RunProgram(child);
    qunsetenv("TESSEVAR_CRASH_AT");
    QVERIFY(!crashed.timed_out);
    if (crashed.exit_code == 0) break;  // the run went past its last step
    QVERIFY2(crashed.exit_code == -1, crashed.err.c_str());
    ++killed;
    // What the kill left, hidden files aside.
    Snapshot visible;
    for (const auto& [name, bytes] : Entries(scene.export_folder))
      if (name[0] != '.') visible[name] = bytes;
    const std::string at = "killed after step " + std::to_string(step);
    if (visible.count("liste.txt") > 0) {
      QVERIFY2(visible == old_export || visible == new_export, at.c_str());
    } else {
      for (const auto& [name, bytes] : visible)
        QVERIFY2((old_export.count(name) > 0 && bytes == old_export.at(name)) ||
                     (new_export.count(name) > 0 && bytes == new_export.at(name)),
                 (at + ": " + name).c_str());
    }
    // The converter settles what the window left, then writes its run.
    const testing_support::ProgramResult converted = testing_support::RunProgram(convert);
    QVERIFY2(converted.exit_code == 0, (at + ": " + converted.err).c_str());
    QVERIFY2(Entries(scene.export_folder) == new_export, at.c_str());
    // And a window run after it writes the same export again, alone.
    ui_testing::TestForm form(scene.exe);
    SetSlots(form, scene.new_gifs);
    form.Form().Button1Click();
    QVERIFY2(Entries(scene.export_folder) == new_export, at.c_str());
  }
  QVERIFY(killed > 10);
  QVERIFY(shown_.empty());
}

TESSEVAR_UI_TEST_MAIN(WindowTransactionTest)
#include "window_transaction_test.moc"
