// TForm1, the main window, drawn with Qt Widgets: thirteen slot rows,
// Convert, Reset, the clamp check box, the progress bar and the preview pane,
// created from the form's description. It is also what the conversion run
// reaches the window through, and the fields the pickers and Reset write.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QIcon>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "engine/window_operations.h"
#include "ui/form/form_behaviour.h"
#include "ui/qt/open_picture_dialog.h"
#include "ui/qt/preview_pane.h"

namespace ui {

// Status colours of a slot field. clWindow is the palette's field background.
inline const QColor clYellow{255, 255, 0};
inline const QColor clLime{0, 255, 0};
QColor clWindow();

// A colour value as the window system keeps it, red in the lowest byte.
QColor FromColorRef(std::uint32_t value);

// The program's icon, 64 x 64: the window's and the desktop entry's.
QIcon ApplicationIcon();

class TForm1 : public QWidget, public engine::WindowOperations, public form::SlotFieldTexts {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The window's creation event: runs once after every control exists.
  void FormCreate();

  // The slot field and picker button of a slot, 1 to 13.
  QLineEdit* SlotField(int slot) const;
  QPushButton* PickerButton(int slot) const;

  // Whether a conversion run is going on.
  bool Running() const { return close_rule_.Running(); }

  // engine::WindowOperations
  std::u16string SlotText(int slot) override;
  void SetSlotColor(int slot, engine::SlotColor color) override;
  void SetConvertEnabled(bool enabled) override;
  int ProgressMax() override;
  void SetProgressPosition(int position) override;
  bool ClampChecked() override;
  platform::TBitmap32& PreviewRaster() override;
  void ProcessMessages() override;
  std::filesystem::path ExeName() override;

  // form::SlotFieldTexts: what the pickers and Reset write.
  void SetSlotFieldText(int slot, std::u16string_view text) override;

  // Components, in their declared order.
  QLineEdit* Edit1;
  QPushButton* Button1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QLineEdit* Edit5;
  QLineEdit* Edit6;
  QLineEdit* Edit7;
  QLineEdit* Edit8;
  QLineEdit* Edit9;
  QLineEdit* Edit10;
  QLineEdit* Edit11;
  QLineEdit* Edit12;
  QLineEdit* Edit13;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* Button5;
  QPushButton* Button6;
  QPushButton* Button7;
  QPushButton* Button8;
  QPushButton* Button9;
  QPushButton* Button10;
  QPushButton* Button11;
  QPushButton* Button12;
  QPushButton* Button13;
  QPushButton* Button14;
  TOpenPictureDialog* OpenPictureDialog;
  QProgressBar* ProgressBar;
  QCheckBox* CheckBox;
  QPushButton* Button15;
  TImage32* img;

 public slots:
  // Each button's click runs the handler named after it, as the form binds
  // them. Convert: the conversion run over the thirteen slots.
  void Button1Click();

  // The pickers of slots 1 to 13.
  void Button2Click() { PickSlot(1); }
  void Button3Click() { PickSlot(2); }
  void Button4Click() { PickSlot(3); }
  void Button5Click() { PickSlot(4); }
  void Button6Click() { PickSlot(5); }
  void Button7Click() { PickSlot(6); }
  void Button8Click() { PickSlot(7); }
  void Button9Click() { PickSlot(8); }
  void Button10Click() { PickSlot(9); }
  void Button11Click() { PickSlot(10); }
  void Button12Click() { PickSlot(11); }
  void Button13Click() { PickSlot(12); }
  void Button14Click() { PickSlot(13); }

  // Reset: every field back to its slot's default text; nothing else.
  void Button15Click();

 protected:
  // A close while a run goes on is only noted: the run finishes (remaining
  // slots, liste.txt, controls restored) and the program ends after it.
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void PickSlot(int slot);
  // Puts the whole window, frame included, in the middle of its screen.
  void CentreOnScreen();
  void CentreOnceTheFrameIsKnown();

  std::array<QLineEdit*, engine::kSlotCount> slot_fields_{};
  std::array<QPushButton*, engine::kSlotCount> picker_buttons_{};
  form::CloseRule close_rule_;
  bool frame_centred_ = false;
};

// The one main window, set by start-up for the life of the program.
extern TForm1* Form1;

}  // namespace ui
