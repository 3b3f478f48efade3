#include "ui/qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QPalette>
#include <QScreen>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/conversion_run.h"
#include "platform/system.h"
#include "ui/form/form_description.h"
#include "ui/qt/application.h"
#include "ui/qt/smooth_progress_bar.h"
#include "ui/qt/window_font.h"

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

QColor FromColorRef(std::uint32_t value) {
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

namespace {

QString FromUtf16(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A field shows the start of its text, as it does at start-up, also for a
// path longer than the field.
void ShowFieldText(QLineEdit* field, const QString& text) {
  field->setText(text);
  field->setCursorPosition(0);
}

QWidget* NewControl(const form::ControlDescription& control, QWidget* parent) {
  const form::FormSettings& settings = form::Settings();
  const QString caption = FromUtf16(control.caption);
  QWidget* widget = nullptr;
  switch (control.kind) {
    case form::ControlKind::Edit: {
      auto* field = new QLineEdit(parent);
      ShowFieldText(field, caption);
      // The text can be selected and copied but only the pickers and Reset
      // change it.
      field->setReadOnly(true);
      widget = field;
      break;
    }
    case form::ControlKind::Button: {
      auto* button = new QPushButton(caption, parent);
      // The window has no default button: Enter clicks only the focused one.
      button->setAutoDefault(false);
      button->setDefault(false);
      widget = button;
      break;
    }
    case form::ControlKind::CheckBox: {
      auto* check = new QCheckBox(caption, parent);
      check->setChecked(settings.check_box_checked);
      widget = check;
      break;
    }
    case form::ControlKind::ProgressBar: {
      auto* bar = new SmoothProgressBar(parent);
      bar->setRange(settings.progress_min, settings.progress_max);
      bar->setValue(settings.progress_min);
      widget = bar;
      break;
    }
    case form::ControlKind::Image32: {
      auto* image = new TImage32(parent);
      image->SetColor(FromColorRef(settings.preview_design_color));
      widget = image;
      break;
    }
  }
  widget->setObjectName(QString::fromLatin1(control.name.data(), static_cast<qsizetype>(control.name.size())));
  widget->setGeometry(control.bounds.left, control.bounds.top, control.bounds.width, control.bounds.height);
  if (!control.tab_stop) widget->setFocusPolicy(Qt::NoFocus);
  return widget;
}

// The component of the given designer name as the type the window keeps it.
template <typename Control>
Control* Component(const std::map<std::string, QWidget*, std::less<>>& components, std::string_view name) {
  const auto found = components.find(name);
  auto* control = found != components.end() ? qobject_cast<Control*>(found->second) : nullptr;
  if (control == nullptr) throw std::logic_error("no component " + std::string(name) + " of that kind");
  return control;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  const form::FormSettings& settings = form::Settings();
  setObjectName(QStringLiteral("Form1"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(FromUtf16(settings.design_caption));
  setWindowIcon(ApplicationIcon());
  setFont(WindowFont());
  resize(settings.client_width, settings.client_height);

  // Created in the declared order of the components.
  std::map<std::string, QWidget*, std::less<>> components;
  for (const form::ControlDescription& control : form::Controls())
    components[std::string(control.name)] = NewControl(control, this);
  Edit1 = Component<QLineEdit>(components, "Edit1");
  Button1 = Component<QPushButton>(components, "Button1");
  Edit2 = Component<QLineEdit>(components, "Edit2");
  Edit3 = Component<QLineEdit>(components, "Edit3");
  Edit4 = Component<QLineEdit>(components, "Edit4");
  Edit5 = Component<QLineEdit>(components, "Edit5");
  Edit6 = Component<QLineEdit>(components, "Edit6");
  Edit7 = Component<QLineEdit>(components, "Edit7");
  Edit8 = Component<QLineEdit>(components, "Edit8");
  Edit9 = Component<QLineEdit>(components, "Edit9");
  Edit10 = Component<QLineEdit>(components, "Edit10");
  Edit11 = Component<QLineEdit>(components, "Edit11");
  Edit12 = Component<QLineEdit>(components, "Edit12");
  Edit13 = Component<QLineEdit>(components, "Edit13");
  Button2 = Component<QPushButton>(components, "Button2");
  Button3 = Component<QPushButton>(components, "Button3");
  Button4 = Component<QPushButton>(components, "Button4");
  Button5 = Component<QPushButton>(components, "Button5");
  Button6 = Component<QPushButton>(components, "Button6");
  Button7 = Component<QPushButton>(components, "Button7");
  Button8 = Component<QPushButton>(components, "Button8");
  Button9 = Component<QPushButton>(components, "Button9");
  Button10 = Component<QPushButton>(components, "Button10");
  Button11 = Component<QPushButton>(components, "Button11");
  Button12 = Component<QPushButton>(components, "Button12");
  Button13 = Component<QPushButton>(components, "Button13");
  Button14 = Component<QPushButton>(components, "Button14");
  ProgressBar = Component<QProgressBar>(components, "ProgressBar");
  CheckBox = Component<QCheckBox>(components, "CheckBox");
  Button15 = Component<QPushButton>(components, "Button15");
  img = Component<TImage32>(components, "img");
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    slot_fields_[static_cast<std::size_t>(slot - 1)] = Component<QLineEdit>(components, form::SlotField(slot).name);
    picker_buttons_[static_cast<std::size_t>(slot - 1)] =
        Component<QPushButton>(components, form::PickerButton(slot).name);
  }

  OpenPictureDialog = new TOpenPictureDialog(this);
  OpenPictureDialog->setObjectName(QStringLiteral("OpenPictureDialog"));
  OpenPictureDialog->SetFilter(FromUtf16(settings.dialog_filter));

  // The window names no control to start with, so the focus goes to the
  // first tab stop when the window first becomes active.
  const std::vector<const form::ControlDescription*> order = form::TabOrder();
  for (std::size_t i = 1; i < order.size(); ++i)
    setTabOrder(Component<QWidget>(components, order[i - 1]->name), Component<QWidget>(components, order[i]->name));

  for (QAbstractButton* control : findChildren<QAbstractButton*>()) FitCaption(control);

  // Every button's click goes to the handler of its name, Button1Click to
  // Button15Click.
  for (const form::ControlDescription& control : form::Controls()) {
    if (control.command == form::Command::None) continue;
    const QByteArray handler = QByteArray::number(QSLOT_CODE) + QByteArray(control.name.data(),
                               static_cast<qsizetype>(control.name.size())) + "Click()";
    if (!connect(Component<QAbstractButton>(components, control.name), SIGNAL(clicked()), this, handler.constData()))
      throw std::logic_error("no click handler for " + std::string(control.name));
  }

  // Placed before it is shown; moved once more when the frame is known.
  CentreOnScreen();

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
  setWindowTitle(windowTitle() + FromUtf16(form::Settings().caption_suffix));
  img->SetColor(FromColorRef(form::Settings().preview_color));
}

QLineEdit* TForm1::SlotField(int slot) const { return slot_fields_.at(static_cast<std::size_t>(slot - 1)); }

QPushButton* TForm1::PickerButton(int slot) const {
  return picker_buttons_.at(static_cast<std::size_t>(slot - 1));
}

void TForm1::Button1Click() { form::ConvertClick(*this, close_rule_); }

void TForm1::PickSlot(int slot) { form::PickSlot(slot, *OpenPictureDialog, *this); }

void TForm1::Button15Click() { form::ResetSlots(*this); }

void TForm1::closeEvent(QCloseEvent* event) {
  if (!close_rule_.CloseRequested()) {
    // Carried out by the application once the run's handler has returned.
    event->ignore();
    Application()->Terminate();
    return;
  }
  QWidget::closeEvent(event);
}

void TForm1::CentreOnScreen() {
  QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QSize outer = frameGeometry().size();
  const form::Rect place =
      form::CentredOnScreen({area.x(), area.y(), area.width(), area.height()}, outer.width(), outer.height());
  // A window's position is that of its frame.
  move(place.left, place.top);
}

// Before the window is first shown the window system has put no frame round
// it, so the first placement can only centre the client area. Once the frame
// is there (the window manager tells its size after mapping the window,
// which then shows as a move) the whole window is centred, once.
void TForm1::CentreOnceTheFrameIsKnown() {
  if (frame_centred_ || !isVisible() || frameGeometry().size() == size()) return;
  frame_centred_ = true;
  CentreOnScreen();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  CentreOnceTheFrameIsKnown();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  CentreOnceTheFrameIsKnown();
}

std::u16string TForm1::SlotText(int slot) { return SlotField(slot)->text().toStdU16String(); }

void TForm1::SetSlotFieldText(int slot, std::u16string_view text) { ShowFieldText(SlotField(slot), FromUtf16(text)); }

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
