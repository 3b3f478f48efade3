// TForm1, the main window, drawn with Qt Widgets: thirteen slot rows,
// Convert, Reset, the clamp check box, the progress bar and the preview pane,
// created from the form's description. What the window does is the form's
// (form::MainForm); this class is its view: a few lines per widget operation,
// and the handlers' names as forwards into the form.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QIcon>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "ui/form/form_description.h"
#include "ui/form/main_form.h"
#include "ui/qt/preview_pane.h"

namespace ui {

// clWindow: the palette's field background.
QColor clWindow();

// A colour value as the window system keeps it, red in the lowest byte.
QColor FromColorRef(form::ColorValue value);

// The program's icon, 64 x 64: the window's and the desktop entry's.
QIcon ApplicationIcon();

class TForm1 : public QWidget, public form::FormView {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // What the window does and holds beyond its widgets.
  form::MainForm& Form() { return form_; }
  const form::MainForm& Form() const { return form_; }

  // The handlers the description names, each run by the form.
  void FormCreate() { form_.FormCreate(); }
  void Button1Click() { form_.Button1Click(); }
  void Button2Click() { form_.Button2Click(); }
  void Button3Click() { form_.Button3Click(); }
  void Button4Click() { form_.Button4Click(); }
  void Button5Click() { form_.Button5Click(); }
  void Button6Click() { form_.Button6Click(); }
  void Button7Click() { form_.Button7Click(); }
  void Button8Click() { form_.Button8Click(); }
  void Button9Click() { form_.Button9Click(); }
  void Button10Click() { form_.Button10Click(); }
  void Button11Click() { form_.Button11Click(); }
  void Button12Click() { form_.Button12Click(); }
  void Button13Click() { form_.Button13Click(); }
  void Button14Click() { form_.Button14Click(); }
  void Button15Click() { form_.Button15Click(); }

  // The widget of a control of the description, and the slot field and
  // picker button of a slot, 1 to 13.
  QWidget* Widget(const form::ControlDescription& control) const;
  QLineEdit* SlotField(int slot) const;
  QPushButton* PickerButton(int slot) const;

  // form::FormView
  std::u16string FieldText(int slot) override;
  void SetFieldText(int slot, std::u16string_view text) override;
  void SetFieldColor(int slot, form::FieldColor color) override;
  void SetConvertEnabled(bool enabled) override;
  bool CheckBoxChecked() override;
  int ProgressMax() override;
  void SetProgressPosition(int position) override;
  platform::TBitmap32& PreviewRaster() override;
  void SetPreviewColor(form::ColorValue color) override;
  std::u16string Caption() override;
  void SetCaption(std::u16string_view caption) override;
  const form::ControlDescription* FocusedControl() override;
  void SetFocus(const form::ControlDescription& control) override;
  std::optional<std::u16string> ShowOpenDialog(std::u16string_view title, std::u16string_view proposed) override;
  void ProcessMessages() override;

  // Components, in their declared order (the open dialog is the form's).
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
  QProgressBar* ProgressBar;
  QCheckBox* CheckBox;
  QPushButton* Button15;
  TImage32* img;

 protected:
  // A close while a run goes on is only noted: the run finishes (remaining
  // slots, liste.txt, controls restored) and the program ends after it.
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  // Tab and Shift+Tab: the form's next tab stop.
  bool focusNextPrevChild(bool next) override;
  // Enter on a control: the button the form says it presses, clicked.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The description of a widget of the window, null for any other.
  const form::ControlDescription* Description(const QWidget* widget) const;
  // Puts the whole window, frame included, in the middle of its screen.
  void CentreOnScreen();
  void CentreOnceTheFrameIsKnown();

  std::array<QWidget*, form::kControlCount> widgets_{};  // in the description's order
  form::MainForm form_{*this};
  bool frame_centred_ = false;
};

// The one main window, set by start-up for the life of the program.
extern TForm1* Form1;

}  // namespace ui
