#include "platform/Presenters.h"

#include "platform/NamedImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <utility>
#include <vector>

namespace platform::Presenters {

namespace {

Responder *g_responder = nullptr;

// Runs fn on the next turn of the main event loop, as a dialog's answer would.
void later(std::function<void()> fn) {
  QTimer::singleShot(0, qApp, std::move(fn));
}

QStringList buttonsOf(const AlertRequest &r) {
  return r.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : r.buttons;
}

QPixmap namedIcon(const QString &name) {
  const QString path = namedImagePath(name);
  if (path.isEmpty())
    return {};
  const QPixmap pm(path);
  return pm.isNull() ? pm : pm.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// A message box for the request; the caller maps the clicked button back to
// its index with indexOfClicked.
QMessageBox *makeAlert(const AlertRequest &r) {
  auto *box = new QMessageBox(r.parent);
  box->setWindowTitle(r.title);
  box->setText(r.message);
  box->setInformativeText(r.informativeText);
  const QPixmap icon = namedIcon(r.iconName);
  if (!icon.isNull())
    box->setIconPixmap(icon);
  else
    box->setIcon(r.style == AlertStyle::Critical        ? QMessageBox::Critical
                 : r.style == AlertStyle::Informational ? QMessageBox::Information
                                                        : QMessageBox::Warning);
  const QStringList titles = buttonsOf(r);
  QAbstractButton *escape = nullptr;
  for (int i = 0; i < titles.size(); ++i) {
    const bool isCancel = titles[i].compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0;
    QPushButton *b = box->addButton(titles[i], i == 0     ? QMessageBox::AcceptRole
                                               : isCancel ? QMessageBox::RejectRole
                                                          : QMessageBox::ActionRole);
    b->setProperty("korvelIndex", i);
    if (i == 0)
      box->setDefaultButton(b);
    if (isCancel || (!escape && titles.size() == 1))
      escape = b;
  }
  box->setEscapeButton(escape ? escape : box->buttons().last());
  box->setWindowModality(r.parent ? Qt::WindowModal : Qt::ApplicationModal);
  return box;
}

// The alerts on screen, so that the same alert is never shown twice at once.
struct OpenAlert {
  QPointer<QMessageBox> box;
  QString key;
  std::vector<std::function<void(int)>> alsoAnswer; // the same alert asked again
};
std::vector<OpenAlert> &openAlerts() {
  static std::vector<OpenAlert> alerts;
  return alerts;
}

// Alerts are the same when they say the same thing, whichever window they
// are attached to.
QString keyOf(const AlertRequest &r) {
  return QStringList{r.title, r.message, r.informativeText, buttonsOf(r).join(QChar(0x1f))}.join(
      QChar(0x1e));
}

// Brings the alert to the front with the keyboard on its default button, so
// that Return answers it even when the program had no window focused.
void focusAlert(QMessageBox *box) {
  box->raise();
  box->activateWindow();
  if (QPushButton *b = box->defaultButton())
    b->setFocus(Qt::ActiveWindowFocusReason);
}

int returnCodeOf(QMessageBox *box) {
  QAbstractButton *clicked = box->clickedButton();
  const int index = clicked ? clicked->property("korvelIndex").toInt() : 0;
  return kFirstButtonReturn + index;
}

// An open panel that takes folders as well as files: the "Open" button on a
// selected folder chooses it instead of entering it. Return, as in every
// file panel, opens a single folder (typed or selected) and chooses only
// files or several items; a double click enters a folder too.
class FilesAndFoldersPanel : public QFileDialog {
public:
  FilesAndFoldersPanel(QWidget *parent, const QString &title, const QString &directory)
      : QFileDialog(parent, title, directory) {
    setOption(QFileDialog::DontUseNativeDialog, true); // before the widgets are made
    for (QWidget *w : findChildren<QWidget *>())
      w->installEventFilter(this);
  }
  void accept() override {
    const bool byReturn = std::exchange(returnPressed_, false);
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty())
      return;
    for (const QString &path : chosen)
      if (!QFileInfo::exists(path))
        return QFileDialog::accept(); // the dialog says what is wrong
    if (byReturn && chosen.size() == 1 && QFileInfo(chosen.first()).isDir()) {
      setDirectory(chosen.first());
      if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->clear();
      return;
    }
    QDialog::accept();
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(event)->key();
      returnPressed_ = key == Qt::Key_Return || key == Qt::Key_Enter;
    } else if (event->type() == QEvent::MouseButtonPress) {
      returnPressed_ = false; // the Open button, or a new selection
    }
    return QFileDialog::eventFilter(watched, event);
  }

private:
  bool returnPressed_ = false;
};

// The extension a name filter stands for: "Movie (*.mp4 *.m4v)" gives
// "mp4"; a filter of every file gives none.
QString suffixOfFilter(const QString &filter) {
  static const QRegularExpression pattern(QStringLiteral(R"(\*\.([A-Za-z0-9]+))"));
  const QRegularExpressionMatch m = pattern.match(filter);
  return m.hasMatch() ? m.captured(1) : QString();
}

// The path written for a chosen path: the caller's, or the chosen one.
QString targetOf(const FilePanelRequest &r, const QString &chosen, const QString &filter) {
  return r.targetPath ? r.targetPath(chosen, filter) : chosen;
}

// The folder a panel opens in: the asked one, or the nearest folder above
// it that exists (a folder that is not there would otherwise end up as the
// proposed name).
QString existingFolder(const QString &folder) {
  if (folder.isEmpty())
    return QDir::homePath();
  QFileInfo info(folder);
  while (!info.isDir()) {
    const QString up = info.absolutePath();
    if (up == info.absoluteFilePath())
      return QDir::homePath();
    info.setFile(up);
  }
  return info.absoluteFilePath();
}

// A save panel that asks before it replaces the file that will actually be
// written (the name with the extension the caller adds), and answers that
// path. Qt's own panel on every desktop, so that the question is always
// this one.
class SavePanel : public QFileDialog {
public:
  explicit SavePanel(const FilePanelRequest &r)
      : QFileDialog(r.parent, r.title, existingFolder(r.directory)), request_(r) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setDefaultSuffix(r.defaultSuffix);
    // The extension follows the type chosen, in the name box too.
    connect(this, &QFileDialog::filterSelected, this, [this](const QString &filter) {
      const QString suffix = suffixOfFilter(filter);
      if (suffix.isEmpty())
        return;
      setDefaultSuffix(suffix);
      auto *box = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
      if (!box)
        return;
      const QFileInfo typed(box->text());
      for (const QString &f : nameFilters())
        if (const QString s = suffixOfFilter(f);
            !s.isEmpty() && typed.suffix().compare(s, Qt::CaseInsensitive) == 0) {
          box->setText(typed.completeBaseName() + QLatin1Char('.') + suffix);
          break;
        }
    });
  }

  QString target() const { return target_; }

  void accept() override {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty())
      return;
    if (QFileInfo(chosen.first()).isDir())
      return QFileDialog::accept(); // the panel opens the folder
    const QString target = targetOf(request_, chosen.first(), selectedNameFilter());
    if (QFileInfo(target).isDir())
      return;
    if (QFileInfo::exists(target) &&
        runAlert(replaceQuestion(target, this)) != kFirstButtonReturn + 1)
      return; // kept: the panel stays open for another name
    target_ = target;
    QDialog::accept();
  }

private:
  FilePanelRequest request_;
  QString target_;
};

QFileDialog *makePanel(const FilePanelRequest &r) {
  const bool both = r.kind == FilePanelRequest::Kind::Open && r.canChooseFilesAndDirectories;
  QFileDialog *d = r.kind == FilePanelRequest::Kind::Save ? new SavePanel(r)
                   : both ? new FilesAndFoldersPanel(r.parent, r.title, r.directory)
                          : new QFileDialog(r.parent, r.title, r.directory);
  if (r.kind == FilePanelRequest::Kind::Save) {
    if (!r.fileName.isEmpty())
      d->selectFile(r.fileName);
  } else {
    d->setAcceptMode(QFileDialog::AcceptOpen);
    if (both) {
      d->setOption(QFileDialog::DontUseNativeDialog, true);
      d->setFileMode(r.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                               : QFileDialog::ExistingFile);
    } else if (r.canChooseDirectories) {
      d->setFileMode(QFileDialog::Directory);
      d->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
      d->setFileMode(r.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                               : QFileDialog::ExistingFile);
    }
  }
  if (!r.nameFilters.isEmpty()) {
    d->setNameFilters(r.nameFilters);
    if (!r.selectedNameFilter.isEmpty())
      d->selectNameFilter(r.selectedNameFilter);
  }
  d->setWindowModality(r.parent ? Qt::WindowModal : Qt::ApplicationModal);
  return d;
}

FilePanelResult resultOf(QFileDialog *d, int code) {
  FilePanelResult result;
  result.accepted = code == QDialog::Accepted && !d->selectedFiles().isEmpty();
  if (result.accepted) {
    auto *save = dynamic_cast<SavePanel *>(d);
    result.paths = save ? QStringList{save->target()} : d->selectedFiles();
  }
  result.selectedNameFilter = d->selectedNameFilter();
  return result;
}

// A responder's answer to a save panel, as the panel would give it: the
// path that will be written, once replacing it was agreed to.
FilePanelResult answeredSavePanel(const FilePanelRequest &request, FilePanelResult result) {
  if (request.kind != FilePanelRequest::Kind::Save || !result.accepted || result.paths.isEmpty())
    return result;
  QString chosen = result.path();
  if (QFileInfo(chosen).suffix().isEmpty() && !request.defaultSuffix.isEmpty())
    chosen += QLatin1Char('.') + request.defaultSuffix;
  const QString target = targetOf(request, chosen, result.selectedNameFilter);
  if (QFileInfo::exists(target) && g_responder->takeAlertAnswer(replaceQuestion(
                                       target, request.parent)) != kFirstButtonReturn + 1)
    return FilePanelResult{};
  result.paths[0] = target;
  return result;
}

} // namespace

void setResponder(Responder *r) {
  g_responder = r;
}

Responder *responder() {
  return g_responder;
}

void beginAlert(const AlertRequest &request, std::function<void(int)> completion) {
  if (g_responder) {
    const int code = g_responder->takeAlertAnswer(request);
    later([completion = std::move(completion), code] {
      if (completion)
        completion(code);
    });
    return;
  }
  // One alert per distinct question at a time: asking it again while it is
  // on screen answers both askers when the user answers it.
  const QString key = keyOf(request);
  auto &open = openAlerts();
  std::erase_if(open, [](const OpenAlert &a) { return a.box.isNull(); });
  for (OpenAlert &a : open) {
    if (a.key == key) {
      a.alsoAnswer.push_back(std::move(completion));
      focusAlert(a.box);
      return;
    }
  }
  QMessageBox *box = makeAlert(request);
  open.push_back({box, key, {}});
  QObject::connect(box, &QMessageBox::finished, box,
                   [box, completion = std::move(completion)](int) {
                     const int code = returnCodeOf(box);
                     std::vector<std::function<void(int)>> others;
                     auto &alerts = openAlerts();
                     for (auto it = alerts.begin(); it != alerts.end(); ++it) {
                       if (it->box == box) {
                         others = std::move(it->alsoAnswer);
                         alerts.erase(it);
                         break;
                       }
                     }
                     box->deleteLater();
                     if (completion)
                       completion(code);
                     for (const auto &other : others)
                       if (other)
                         other(code);
                   });
  box->open();
  focusAlert(box);
}

int runAlert(const AlertRequest &request) {
  if (g_responder)
    return g_responder->takeAlertAnswer(request);
  QMessageBox *box = makeAlert(request);
  QTimer::singleShot(0, box, [box] { focusAlert(box); });
  box->exec();
  const int code = returnCodeOf(box);
  delete box;
  return code;
}

AlertRequest replaceQuestion(const QString &path, QWidget *parent) {
  const QFileInfo info(path);
  AlertRequest r;
  r.title = QObject::tr("Replace File");
  r.message =
      QObject::tr("\u201c%1\u201d already exists. Do you want to replace it?").arg(info.fileName());
  r.informativeText =
      QObject::tr("A file with the same name already exists in \u201c%1\u201d. Replacing it "
                  "overwrites its contents.")
          .arg(QDir::toNativeSeparators(info.absolutePath()));
  r.buttons = {QObject::tr("Cancel"), QObject::tr("Replace")};
  r.parent = parent;
  return r;
}

void beginFilePanel(const FilePanelRequest &request,
                    std::function<void(const FilePanelResult &)> completion) {
  if (g_responder) {
    const FilePanelResult result =
        answeredSavePanel(request, g_responder->takeFilePanelAnswer(request));
    later([completion = std::move(completion), result] {
      if (completion)
        completion(result);
    });
    return;
  }
  QFileDialog *d = makePanel(request);
  QObject::connect(d, &QDialog::finished, d, [d, completion = std::move(completion)](int code) {
    const FilePanelResult result = resultOf(d, code);
    d->deleteLater();
    if (completion)
      completion(result);
  });
  d->open();
}

FilePanelResult runFilePanel(const FilePanelRequest &request) {
  if (g_responder)
    return answeredSavePanel(request, g_responder->takeFilePanelAnswer(request));
  QFileDialog *d = makePanel(request);
  const int code = d->exec();
  const FilePanelResult result = resultOf(d, code);
  delete d;
  return result;
}

void beginSheet(QDialog *dialog, QWidget *parent, std::function<void(int)> completion) {
  if (!dialog)
    return;
  if (g_responder) {
    const int code = g_responder->takeSheetAnswer(dialog);
    later([completion = std::move(completion), code] {
      if (completion)
        completion(code);
    });
    return;
  }
  if (parent && dialog->parentWidget() != parent)
    dialog->setParent(parent, dialog->windowFlags() | Qt::Sheet);
  dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(dialog, &QDialog::finished, dialog,
                                 [connection, completion = std::move(completion)](int code) {
                                   QObject::disconnect(*connection);
                                   if (completion)
                                     completion(code);
                                 });
  dialog->open();
}

} // namespace platform::Presenters
