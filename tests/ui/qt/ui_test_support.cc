#include "ui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include "engine/slot_table.h"
#include "support/gif_writer.h"
#include "support/temp_dir.h"

namespace ui_testing {

void WriteCreatureGif(const std::filesystem::path& path, int width, int height, int frames_per_block, int seed) {
  // Index 0 is background gray; the figure uses the others, near-black and
  // near-white included so the clamp pass has work.
  const std::vector<std::uint32_t> colours = {0xAAAAAA, 0x000001, 0xFFFFFE, 0xC03020,
                                              0x20A040, 0x3050D0, 0xE0C010, 0x804080};
  testing_support::GifBuilder builder;
  builder.Screen(width, height).GlobalTable(colours);
  const int frames = 8 * frames_per_block;
  for (int frame = 0; frame < frames; ++frame) {
    testing_support::GifImage image;
    image.width = width;
    image.height = height;
    image.indices.assign(static_cast<std::size_t>(width * height), 0);
    const int figure_width = 2 + (frame + seed) % (width / 2);
    const int figure_height = 2 + (frame * 3 + seed) % (height / 2);
    const int left = (frame * 5 + seed) % (width - figure_width);
    const int top = (frame * 7 + seed) % (height - figure_height);
    for (int y = top; y < top + figure_height; ++y)
      for (int x = left; x < left + figure_width; ++x)
        image.indices[static_cast<std::size_t>(y * width + x)] =
            static_cast<std::uint8_t>(1 + (x + y + frame + seed) % 7);
    builder.GraphicControl(10).Image(image);
  }
  builder.Trailer().WriteTo(path);
}

std::map<std::string, std::vector<std::uint8_t>> FolderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    contents[entry.path().filename().string()] = testing_support::ReadBytes(entry.path());
  return contents;
}

MessageBoxCloser::MessageBoxCloser() {
  connect(&timer_, &QTimer::timeout, this, &MessageBoxCloser::Poll);
  timer_.start(10);
}

void MessageBoxCloser::Poll() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return;
  seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                  static_cast<int>(box->buttons().size())});
  if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
    ok->click();
  } else {
    box->reject();
  }
}

FileDialogDriver::FileDialogDriver() {
  connect(&timer_, &QTimer::timeout, this, &FileDialogDriver::Poll);
  timer_.start(10);
}

void FileDialogDriver::Poll() {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr || !dialog->isVisible()) return;
  // A dialog still open from the last round has not taken its answer yet
  // (its folder may still be loading): the same answer again.
  if (dialog != answering_) {
    answering_ = dialog;
    const QStringList proposed = dialog->selectedFiles();
    seen.push_back({dialog->windowTitle(), proposed.isEmpty() ? QString() : proposed.first()});
    answer_ = answers_.empty() ? QString() : answers_.front();
    if (!answers_.empty()) answers_.erase(answers_.begin());
  }
  if (answer_.isEmpty()) {
    dialog->reject();
    return;
  }
  // Typed into the file name field and confirmed, as a user would.
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    name->setText(answer_);
  } else {
    dialog->selectFile(answer_);
  }
  // QFileDialog::accept, reached through the public QDialog slot, checks
  // and takes the name as the Open button would.
  static_cast<QDialog*>(dialog)->accept();
}

}  // namespace ui_testing
