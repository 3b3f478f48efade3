#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QPalette>
#include <QScreen>
#include <exception>

#include "engine/conversion_run.h"
#include "engine/slot_table.h"
#include "platform/system.h"
#include "ui/application.h"
#include "ui/slot_pickers.h"
#include "ui/smooth_progress_bar.h"
#include "ui/window_font.h"

// The icon is compiled into the window library; a static library's
// resources have to be registered by hand, outside any namespace.
static void InitResources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(tessevar);
    return true;
  }();
  (void)registered;
}

namespace ui {

TForm1* Form1 = nullptr;

QIcon ApplicationIcon() {
  InitResources();
  return QIcon(QStringLiteral(":/tessevar/tessevar.png"));
}

QColor clWindow() { return QApplication::palette().color(QPalette::Active, QPalette::Base); }

namespace {

// Layout in client-area pixels at 96 dots per inch.
constexpr int kClientWidth = 624;
constexpr int kClientHeight = 364;
constexpr int kFieldLeft = 8;
constexpr int kFieldWidth = 314;
constexpr int kFieldHeight = 21;
constexpr int kPickerLeft = 320;
constexpr int kPickerWidth = 25;
constexpr int kPickerHeight = 18;
// Rows lie 24 pixels apart; the sixth field sits one pixel above its button.
constexpr std::array<int, engine::kSlotCount> kFieldTops = {8,   32,  56,  80,  104, 127, 152,
                                                           176, 200, 224, 248, 272, 296};
constexpr std::array<int, engine::kSlotCount> kPickerTops = {8,   32,  56,  80,  104, 128, 152,
                                                            176, 200, 224, 248, 272, 296};

QString FromUtf16(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A field shows the start of its text, as it does at start-up, also for a
// path longer than the field.
void SetSlotFieldText(QLineEdit* field, const QString& text) {
  field->setText(text);
  field->setCursorPosition(0);
}

QLineEdit* NewSlotField(QWidget* parent, int slot) {
  auto* field = new QLineEdit(parent);
  SetSlotFieldText(field, FromUtf16(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]));
  field->setGeometry(kFieldLeft, kFieldTops[static_cast<std::size_t>(slot - 1)], kFieldWidth, kFieldHeight);
  // The text can be selected and copied but only the pickers and Reset
  // change it.
  field->setReadOnly(true);
  return field;
}

QPushButton* NewButton(QWidget* parent, const QString& caption, int left, int top, int width, int height) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(left, top, width, height);
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

QPushButton* NewPickerButton(QWidget* parent, int slot) {
  return NewButton(parent, QStringLiteral("..."), kPickerLeft, kPickerTops[static_cast<std::size_t>(slot - 1)],
                   kPickerWidth, kPickerHeight);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Tessevar 1.3.0"));
  setWindowIcon(ApplicationIcon());
  setFont(WindowFont());
  resize(kClientWidth, kClientHeight);

  // Created in the declared order of the components; the tab order is set
  // explicitly below.
  Edit1 = NewSlotField(this, 1);
  Button1 = NewButton(this, QStringLiteral("Convert | Konvertovat"), 496, 320, 120, 25);
  Edit2 = NewSlotField(this, 2);
  Edit3 = NewSlotField(this, 3);
  Edit4 = NewSlotField(this, 4);
  Edit5 = NewSlotField(this, 5);
  Edit6 = NewSlotField(this, 6);
  Edit7 = NewSlotField(this, 7);
  Edit8 = NewSlotField(this, 8);
  Edit9 = NewSlotField(this, 9);
  Edit10 = NewSlotField(this, 10);
  Edit11 = NewSlotField(this, 11);
  Edit12 = NewSlotField(this, 12);
  Edit13 = NewSlotField(this, 13);
  Button2 = NewPickerButton(this, 1);
  Button3 = NewPickerButton(this, 2);
  Button4 = NewPickerButton(this, 3);
  Button5 = NewPickerButton(this, 4);
  Button6 = NewPickerButton(this, 5);
  Button7 = NewPickerButton(this, 6);
  Button8 = NewPickerButton(this, 7);
  Button9 = NewPickerButton(this, 8);
  Button10 = NewPickerButton(this, 9);
  Button11 = NewPickerButton(this, 10);
  Button12 = NewPickerButton(this, 11);
  Button13 = NewPickerButton(this, 12);
  Button14 = NewPickerButton(this, 13);

  OpenPictureDialog = new TOpenPictureDialog(this);
  OpenPictureDialog->SetFilter(QStringLiteral("GIF Image (*.gif)|*.gif"));

  ProgressBar = new SmoothProgressBar(this);
  ProgressBar->setGeometry(8, 347, 608, 17);
  ProgressBar->setRange(0, engine::kGroupCount);
  ProgressBar->setValue(0);

  CheckBox = new QCheckBox(QStringLiteral("Remove transparency from animation | Odstranění průhledných oblastí z animace"),
                           this);
  CheckBox->setGeometry(8, 324, 409, 17);
  CheckBox->setChecked(true);

  Button15 = NewButton(this, QStringLiteral("Reset"), 432, 320, 58, 25);

  img = new TImage32(this);
  img->setGeometry(351, 8, 265, 306);

  // The component names, so a control can be found by the name it goes by.
  const std::initializer_list<std::pair<QWidget*, const char*>> names = {
      {Edit1, "Edit1"},       {Button1, "Button1"},   {Edit2, "Edit2"},       {Edit3, "Edit3"},
      {Edit4, "Edit4"},       {Edit5, "Edit5"},       {Edit6, "Edit6"},       {Edit7, "Edit7"},
      {Edit8, "Edit8"},       {Edit9, "Edit9"},       {Edit10, "Edit10"},     {Edit11, "Edit11"},
      {Edit12, "Edit12"},     {Edit13, "Edit13"},     {Button2, "Button2"},   {Button3, "Button3"},
      {Button4, "Button4"},   {Button5, "Button5"},   {Button6, "Button6"},   {Button7, "Button7"},
      {Button8, "Button8"},   {Button9, "Button9"},   {Button10, "Button10"}, {Button11, "Button11"},
      {Button12, "Button12"}, {Button13, "Button13"}, {Button14, "Button14"}, {ProgressBar, "ProgressBar"},
      {CheckBox, "CheckBox"}, {Button15, "Button15"}, {img, "img"},
  };
  for (const auto& [control, name] : names) control->setObjectName(QString::fromLatin1(name));
  setObjectName(QStringLiteral("Form1"));

  slot_fields_ = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11, Edit12, Edit13};
  picker_buttons_ = {Button2, Button3,  Button4,  Button5,  Button6,  Button7, Button8,
                     Button9, Button10, Button11, Button12, Button13, Button14};

  // Tab order: Convert first, then the fields, the pickers, the check box and
  // Reset. The window names no control to start with, so the focus goes to
  // the first of these when the window first becomes active.
  QWidget* previous = Button1;
  for (QLineEdit* field : slot_fields_) {
    setTabOrder(previous, field);
    previous = field;
  }
  for (QPushButton* picker : picker_buttons_) {
    setTabOrder(previous, picker);
    previous = picker;
  }
  setTabOrder(previous, CheckBox);
  setTabOrder(CheckBox, Button15);

  for (QAbstractButton* control : std::initializer_list<QAbstractButton*>{Button1, Button15, CheckBox})
    FitCaption(control);

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
  connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
  connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
  connect(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
  connect(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
  connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
  connect(Button13, &QPushButton::clicked, this, &TForm1::Button13Click);
  connect(Button14, &QPushButton::clicked, this, &TForm1::Button14Click);
  connect(Button15, &QPushButton::clicked, this, &TForm1::Button15Click);

  // Centred on the screen, frame and all; the frame is not known before the
  // window is first shown, so the client area stands for it.
  if (QScreen* screen = this->screen()) {
    const QRect area = screen->geometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  }

  // The creation event, dispatched like every other handler: an error in it
  // goes to the failure display and creation carries on.
  try {
    FormCreate();
  } catch (...) {
    Application()->HandleException(std::current_exception());
  }
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormCreate() {
  setWindowTitle(windowTitle() + QStringLiteral(" (x64)"));
  img->SetColor(QColor(170, 170, 170));
}

QLineEdit* TForm1::SlotField(int slot) const { return slot_fields_.at(static_cast<std::size_t>(slot - 1)); }

QPushButton* TForm1::PickerButton(int slot) const {
  return picker_buttons_.at(static_cast<std::size_t>(slot - 1));
}

void TForm1::Button1Click() {
  // Cleared on every way out, the failing one included, so that a close
  // requested during the run can end the program after it.
  struct RunScope {
    bool& running;
    explicit RunScope(bool& flag) : running(flag) { running = true; }
    ~RunScope() { running = false; }
  } scope(running_);
  engine::Button1Click(*this);
}

void TForm1::PickSlot(int slot) {
  OpenPictureDialog->SetTitle(PickerTitle(slot));
  if (!OpenPictureDialog->Execute()) return;
  const QString file_name = OpenPictureDialog->FileName();
  if (file_name.isEmpty()) return;
  SetSlotFieldText(SlotField(slot), file_name);
}

void TForm1::Button15Click() {
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    SetSlotFieldText(SlotField(slot), FromUtf16(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]));
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    Application()->Terminate();
    return;
  }
  QWidget::closeEvent(event);
}

std::u16string TForm1::SlotText(int slot) { return SlotField(slot)->text().toStdU16String(); }

void TForm1::SetSlotColor(int slot, engine::SlotColor color) {
  QColor value = clWindow();
  if (color == engine::SlotColor::Yellow) value = clYellow;
  if (color == engine::SlotColor::Lime) value = clLime;
  QLineEdit* field = SlotField(slot);
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, value);
  field->setPalette(palette);
}

void TForm1::SetConvertEnabled(bool enabled) { Button1->setEnabled(enabled); }

int TForm1::ProgressMax() { return ProgressBar->maximum(); }

void TForm1::SetProgressPosition(int position) { ProgressBar->setValue(position); }

bool TForm1::ClampChecked() { return CheckBox->isChecked(); }

platform::TBitmap32& TForm1::PreviewRaster() { return img->Bitmap(); }

void TForm1::ProcessMessages() { TApplication::ProcessMessages(); }

std::filesystem::path TForm1::ExeName() { return platform::ExeName(); }

}  // namespace ui
