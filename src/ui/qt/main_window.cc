#include "ui/qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ui/qt/application.h"
#include "ui/qt/field_panel_style.h"
#include "ui/qt/open_picture_dialog.h"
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

QColor FromColorRef(form::ColorValue value) {
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

namespace {

QString FromUtf16(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::size_t IndexOf(const form::ControlDescription& control) {
  return static_cast<std::size_t>(&control - form::Controls().data());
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
  widget->setGeometry(control.bounds.left, control.bounds.top, control.bounds.Width(), control.bounds.Height());
  if (!control.tab_stop) widget->setFocusPolicy(Qt::NoFocus);
  return widget;
}

// The component of the given designer name as the type the window keeps it.
template <typename Control>
Control* Component(const TForm1& form, std::string_view name) {
  const form::ControlDescription* control = form::FindControl(name);
  auto* widget = control != nullptr ? qobject_cast<Control*>(form.Widget(*control)) : nullptr;
  if (widget == nullptr) throw std::logic_error("no component " + std::string(name) + " of that kind");
  return widget;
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
  for (const form::ControlDescription& control : form::Controls()) widgets_[IndexOf(control)] = NewControl(control, this);
  // The slot fields, which a run repaints as it colours them, keep their
  // drawn panels. The style is the window's and lives as long as it does.
  auto* field_style = new FieldPanelStyle;
  field_style->setParent(this);
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) SlotField(slot)->setStyle(field_style);
  Edit1 = Component<QLineEdit>(*this, "Edit1");
  Button1 = Component<QPushButton>(*this, "Button1");
  Edit2 = Component<QLineEdit>(*this, "Edit2");
  Edit3 = Component<QLineEdit>(*this, "Edit3");
  Edit4 = Component<QLineEdit>(*this, "Edit4");
  Edit5 = Component<QLineEdit>(*this, "Edit5");
  Edit6 = Component<QLineEdit>(*this, "Edit6");
  Edit7 = Component<QLineEdit>(*this, "Edit7");
  Edit8 = Component<QLineEdit>(*this, "Edit8");
  Edit9 = Component<QLineEdit>(*this, "Edit9");
  Edit10 = Component<QLineEdit>(*this, "Edit10");
  Edit11 = Component<QLineEdit>(*this, "Edit11");
  Edit12 = Component<QLineEdit>(*this, "Edit12");
  Edit13 = Component<QLineEdit>(*this, "Edit13");
  Button2 = Component<QPushButton>(*this, "Button2");
  Button3 = Component<QPushButton>(*this, "Button3");
  Button4 = Component<QPushButton>(*this, "Button4");
  Button5 = Component<QPushButton>(*this, "Button5");
  Button6 = Component<QPushButton>(*this, "Button6");
  Button7 = Component<QPushButton>(*this, "Button7");
  Button8 = Component<QPushButton>(*this, "Button8");
  Button9 = Component<QPushButton>(*this, "Button9");
  Button10 = Component<QPushButton>(*this, "Button10");
  Button11 = Component<QPushButton>(*this, "Button11");
  Button12 = Component<QPushButton>(*this, "Button12");
  Button13 = Component<QPushButton>(*this, "Button13");
  Button14 = Component<QPushButton>(*this, "Button14");
  ProgressBar = Component<QProgressBar>(*this, "ProgressBar");
  CheckBox = Component<QCheckBox>(*this, "CheckBox");
  Button15 = Component<QPushButton>(*this, "Button15");
  img = Component<TImage32>(*this, "img");

  // The window names no control to start with, so the focus goes to the
  // first tab stop when the window first becomes active.
  const std::vector<const form::ControlDescription*> order = form::TabOrder();
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(Widget(*order[i - 1]), Widget(*order[i]));

  for (QAbstractButton* control : findChildren<QAbstractButton*>()) FitCaption(control);

  // Enter reaches a control as a key press; whether it presses a button is
  // the form's rule. (QPushButton would take Enter only as an auto-default
  // button, which also draws and sizes itself as one.)
  for (QWidget* widget : widgets_) widget->installEventFilter(this);

  // A button's click runs the handler the description binds to it, through
  // the form's one dispatch.
  for (const form::ControlDescription& control : form::Controls()) {
    if (control.command == form::Command::None) continue;
    connect(Component<QAbstractButton>(*this, control.name), &QAbstractButton::clicked, this,
            [this, &control] { form::Click(*this, control); });
  }

  // The end of a failed run's look, once its error has been shown.
  connect(Application(), &TApplication::FailureShown, this, [this] { form_.FailureShown(); });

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

QWidget* TForm1::Widget(const form::ControlDescription& control) const { return widgets_.at(IndexOf(control)); }

const form::ControlDescription* TForm1::Description(const QWidget* widget) const {
  for (const form::ControlDescription& control : form::Controls())
    if (widget != nullptr && Widget(control) == widget) return &control;
  return nullptr;
}

QLineEdit* TForm1::SlotField(int slot) const { return static_cast<QLineEdit*>(Widget(form::SlotField(slot))); }

QPushButton* TForm1::PickerButton(int slot) const {
  return static_cast<QPushButton*>(Widget(form::PickerButton(slot)));
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!form_.CloseRequested()) {
    // Carried out by the application once the run's handler has returned.
    event->ignore();
    Application()->Terminate();
    return;
  }
  QWidget::closeEvent(event);
}

bool TForm1::focusNextPrevChild(bool next) {
  const form::ControlDescription* to =
      form::NextTabStop(Description(focusWidget()), !next, [this](const form::ControlDescription& control) {
        const QWidget* widget = Widget(control);
        return widget->isEnabled() && widget->isVisibleTo(this);
      });
  if (to == nullptr) return false;
  Widget(*to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // A held key presses once: a run that starts does not start again.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && plain && !key->isAutoRepeat()) {
      const form::ControlDescription* pressed =
          form::ButtonPressedBy(form::Key::Enter, Description(qobject_cast<QWidget*>(watched)));
      if (pressed != nullptr) {
        static_cast<QAbstractButton*>(Widget(*pressed))->click();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::CentreOnScreen() {
  QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QSize outer = frameGeometry().size();
  const platform::Rect place = form::CentredOnScreen(
      platform::Rect::FromSize(area.x(), area.y(), area.width(), area.height()), outer.width(), outer.height());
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

std::u16string TForm1::FieldText(int slot) { return SlotField(slot)->text().toStdU16String(); }

void TForm1::SetFieldText(int slot, std::u16string_view text) { ShowFieldText(SlotField(slot), FromUtf16(text)); }

void TForm1::SetFieldColor(int slot, form::FieldColor color) {
  QPalette palette = SlotField(slot)->palette();
  palette.setColor(QPalette::Base, color.system_window ? clWindow() : FromColorRef(color.value));
  SlotField(slot)->setPalette(palette);
}

void TForm1::SetConvertEnabled(bool enabled) { Button1->setEnabled(enabled); }

bool TForm1::CheckBoxChecked() { return CheckBox->isChecked(); }

int TForm1::ProgressMax() { return ProgressBar->maximum(); }

void TForm1::SetProgressPosition(int position) {
  // The same position again shows nothing new: no repaint for it.
  if (ProgressBar->value() == position) return;
  // QProgressBar repaints at once when its value changes, in the middle of
  // the run's work on a frame. With updates held while the value is set the
  // bar is only marked, and drawn when messages are next processed, like
  // every other control.
  ProgressBar->setUpdatesEnabled(false);
  ProgressBar->setValue(position);
  ProgressBar->setUpdatesEnabled(true);
}

platform::TBitmap32& TForm1::PreviewRaster() { return img->Bitmap(); }

void TForm1::SetPreviewColor(form::ColorValue color) { img->SetColor(FromColorRef(color)); }

std::u16string TForm1::Caption() { return windowTitle().toStdU16String(); }

void TForm1::SetCaption(std::u16string_view caption) { setWindowTitle(FromUtf16(caption)); }

// The window's focus widget: the one with the focus, or the one that gets it
// back when the window is next activated.
const form::ControlDescription* TForm1::FocusedControl() { return Description(focusWidget()); }

void TForm1::SetFocus(const form::ControlDescription& control) { Widget(control)->setFocus(Qt::OtherFocusReason); }

std::optional<std::u16string> TForm1::ShowOpenDialog(std::u16string_view title, std::u16string_view proposed) {
  return ShowOpenPictureDialog(this, title, proposed);
}

void TForm1::ProcessMessages() { TApplication::ProcessMessages(); }

}  // namespace ui
