#include "ui/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <exception>
#include <new>
#include <vector>

#include "driver/assembler_driver.h"
#include "ui/window_font.h"

namespace korvix {
namespace {

constexpr QPoint WindowPosition(200, 112);
// The dialog's fixed layout, 386 x 153, and one more row of 24 pixels at the
// bottom for the check box.
constexpr QSize ClientSize(386, 177);
const QColor VersionColour(0, 128, 255);
// A push button's bevel and focus frame take about four pixels on each side.
constexpr int ButtonTextMargin = 4;

const char* const AssemblerFilesFilter = "Korvix Assembler Files (*.asm)";
const char* const AllFilesFilter = "All Files (*)";

// Where the check box's state is kept (on Linux
// ~/.config/Korvix/Korvix Assembler.conf).
const char* const SettingsOrganization = "Korvix";
const char* const PageJumpsKey = "pageJumps";

QSettings StoredSettings() {
  return QSettings(QString::fromLatin1(SettingsOrganization), QString::fromLatin1(ApplicationTitle));
}

// The width beside the check box's indicator that its text may take.
int CheckBoxTextRoom(const QCheckBox& box) {
  const QStyle* style = box.style();
  return box.width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box) -
         style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &box);
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(std::make_unique<AssemblerState>()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(ApplicationTitle));
  move(WindowPosition);
  setFixedSize(ClientSize);

  PlaceLabel(Label7, "Label7", {43, 8, 50, 13}, "File Name:", Qt::AlignRight);
  PlaceLabel(LabelFileName, "LabelFileName", {100, 8, 273, 13}, "none", Qt::AlignLeft);
  PlaceLabel(Label9, "Label9", {56, 32, 38, 13}, "List File:", Qt::AlignRight);
  PlaceLabel(LabelListFile, "LabelListFile", {100, 32, 273, 13}, "", Qt::AlignLeft);
  PlaceLabel(Label8, "Label8", {52, 56, 41, 13}, "Hex File:", Qt::AlignRight);
  PlaceLabel(LabelHexFile, "LabelHexFile", {100, 56, 273, 13}, "", Qt::AlignLeft);
  PlaceLabel(Label5, "Label5", {11, 80, 82, 13}, "Lines Assembled:", Qt::AlignRight);
  PlaceLabel(LabelLineCount, "LabelLineCount", {100, 80, 69, 13}, "0", Qt::AlignLeft);
  PlaceLabel(Label6, "Label6", {11, 104, 82, 13}, "Number of Errors:", Qt::AlignRight);
  PlaceLabel(LabelErrorCount, "LabelErrorCount", {100, 104, 69, 13}, "0", Qt::AlignLeft);
  PlaceLabel(Label1, "Label1", {60, 128, 33, 13}, "Status:", Qt::AlignRight);
  PlaceLabel(LabelStatus, "LabelStatus", {100, 128, 197, 13}, "no file yet", Qt::AlignLeft);
  PlaceLabel(Label2, "Label2", {324, 128, 52, 13}, "version 1.0", Qt::AlignLeft);
  QPalette versionPalette = Label2.palette();
  versionPalette.setColor(QPalette::WindowText, VersionColour);
  Label2.setPalette(versionPalette);

  PlaceButton(Button1, "Button1", {184, 80, 75, 25}, "Open");
  PlaceButton(Button2, "Button2", {268, 80, 75, 25}, "Retry");
  Button2.setEnabled(false);
  // At the labels' left margin, one row below the last of them: its middle
  // lies on the rows' 24-pixel grid, as theirs do.
  PlaceCheckBox(CheckBoxPageJumps, "CheckBoxPageJumps", {11, 150, 170, 17}, "Jumps take any address");
  CheckBoxPageJumps.setChecked(StoredSettings().value(QString::fromLatin1(PageJumpsKey), false).toBool());
  setTabOrder(&Button1, &Button2);
  setTabOrder(&Button2, &CheckBoxPageJumps);
  connect(&Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(&Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(&CheckBoxPageJumps, &QCheckBox::toggled, this, [](bool checked) {
    StoredSettings().setValue(QString::fromLatin1(PageJumpsKey), checked);
  });

  OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1.setWindowTitle(QStringLiteral("Open"));
  // Qt's own dialog: the platform dialogs' open mode refuses a typed name of
  // a file that does not exist, which this one has to accept unchanged.
  OpenDialog1.setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1.setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1.setFileMode(QFileDialog::AnyFile);
  OpenDialog1.setNameFilters({QString::fromLatin1(AssemblerFilesFilter), QString::fromLatin1(AllFilesFilter)});

  ChooseFont();

  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::PlaceLabel(QLabel& label, const char* name, QRect geometry, const char* text,
                        Qt::Alignment alignment) {
  label.setObjectName(QString::fromLatin1(name));
  label.setGeometry(geometry);
  // File names are shown as they are, never read as markup.
  label.setTextFormat(Qt::PlainText);
  label.setAlignment(alignment | Qt::AlignVCenter);
  label.setText(QString::fromLatin1(text));
}

void TForm1::PlaceButton(QPushButton& button, const char* name, QRect geometry, const char* text) {
  button.setObjectName(QString::fromLatin1(name));
  button.setGeometry(geometry);
  button.setText(QString::fromLatin1(text));
  // Return and Enter click the focused button, as Space does.
  button.setAutoDefault(true);
}

void TForm1::PlaceCheckBox(QCheckBox& box, const char* name, QRect geometry, const char* text) {
  box.setObjectName(QString::fromLatin1(name));
  box.setGeometry(geometry);
  box.setText(QString::fromLatin1(text));
}

void TForm1::ChooseFont() {
  std::vector<TextBox> boxes;
  for (const QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
    boxes.push_back({label->text(), label->width(), label->height()});
  }
  for (const QPushButton* button : {&Button1, &Button2}) {
    boxes.push_back({button->text(), button->width() - 2 * ButtonTextMargin, button->height()});
  }
  boxes.push_back({CheckBoxPageJumps.text(), CheckBoxTextRoom(CheckBoxPageJumps), CheckBoxPageJumps.height()});
  setFont(ChooseWindowFont(boxes));
}

void TForm1::FormCreate() { PrepareAssembler(*state_, *this, files_); }

std::string TForm1::DialogFileName() { return QFile::encodeName(fileName_).toStdString(); }

void TForm1::SetLabelText(Label label, std::string_view text) {
  const size_t index = static_cast<size_t>(label);
  if (!running_) {
    valueLabels_.at(index)->setText(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
    return;
  }
  pendingTexts_.at(index) = text;
  // The run holds the event loop; let the labels show its progress now and
  // then, and each new status at once, while clicks and keys wait until it is over.
  if (label == Label::Status || sinceRepaint_.elapsed() >= repaintInterval_.count()) {
    ShowPendingTexts();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    sinceRepaint_.restart();
  }
}

void TForm1::ShowPendingTexts() {
  for (size_t index = 0; index < pendingTexts_.size(); ++index) {
    if (std::optional<std::string>& text = pendingTexts_[index]) {
      valueLabels_[index]->setText(QString::fromLocal8Bit(text->data(), static_cast<qsizetype>(text->size())));
      text.reset();
    }
  }
}

void TForm1::Button1Click() {
  if (running_) return;
  const std::optional<QString> chosen = RunOpenDialog(fileName_);
  if (chosen) AssembleChosenFile(*chosen);
}

void TForm1::Button2Click() {
  if (running_) return;
  RunAssembler();
}

void TForm1::AssembleChosenFile(const QString& path) {
  if (running_) return;
  fileName_ = QDir::isRelativePath(path) ? QDir::current().absoluteFilePath(path) : path;
  // INCLUDE names without a folder are looked for from the current directory,
  // which the platform's open dialog moved to the chosen file's folder.
  QDir::setCurrent(QFileInfo(fileName_).absolutePath());
  if (RunAssembler()) Button2.setEnabled(true);
}

bool TForm1::RunAssembler() {
  std::optional<QString> failure;
  // Qt holds a name as UTF-16: bytes that are not valid UTF-8 arrive here as
  // U+FFFD and no longer name the file that was chosen.
  if (fileName_.contains(QChar::ReplacementCharacter)) {
    ShowErrorBox(QString::fromLatin1(ApplicationTitle),
                 QStringLiteral("cannot open \"%1\": the file name is not valid UTF-8").arg(fileName_));
    return false;
  }
  state_->Settings.PageJumps = CheckBoxPageJumps.isChecked();
  running_ = true;
  sinceRepaint_.start();
  try {
    AssembleFile(*state_);
  } catch (const std::bad_alloc&) {
    failure = QStringLiteral("out of memory");
  } catch (const std::exception& error) {
    // An IoFailure names the file and the reason; anything else that ends a
    // run is shown the same way rather than taking the window down.
    failure = QString::fromLocal8Bit(error.what());
  }
  ShowPendingTexts();
  running_ = false;
  if (!failure) return true;
  ShowErrorBox(QString::fromLatin1(ApplicationTitle), *failure);
  return false;
}

std::optional<QString> TForm1::RunOpenDialog(const QString& startName) {
  if (!startName.isEmpty()) OpenDialog1.selectFile(startName);
  OpenDialog1.selectNameFilter(QString::fromLatin1(AssemblerFilesFilter));
  if (OpenDialog1.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = OpenDialog1.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.first();
}

void TForm1::ShowErrorBox(const QString& title, const QString& text) {
  QMessageBox::critical(this, title, text);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing waits until the run is over, as every other input does.
  if (running_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace korvix
