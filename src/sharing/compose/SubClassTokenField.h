#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QCompleter;
class QLineEdit;
class QStringListModel;
class QToolButton;

// A field of name tokens: the user types, picks one of the offered
// completions (or presses Return for the first one) and the name becomes a
// token; text that matches no offered name never becomes one. Tokens wrap
// onto more lines as they fill the width; Backspace in the empty text, or a
// click on a token's cross, removes a token.
class SubClassTokenField : public QWidget {
  Q_OBJECT
public:
  explicit SubClassTokenField(QWidget *parent = nullptr);

  QStringList tokens() const { return tokens_; }
  void setTokens(const QStringList &tokens);
  // The typed text that is not a token yet.
  QString text() const;
  void setText(const QString &text);
  void setPlaceholderText(const QString &text);
  // The completions offered for a typed text (in order; the first is the
  // one Return takes).
  void setCompletions(std::function<QStringList(const QString &)> completions);
  // Makes the typed text a token: the first completion that begins with
  // it; answers whether a token was added.
  bool commitText();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QLineEdit *lineEdit() const { return edit_; }

Q_SIGNALS:
  // Tokens or the typed text changed.
  void textChanged();
  // An editing key (Return, Backspace, Tab) was handled: the height may differ.
  void editingCommand();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  void rebuildChips();
  void addToken(const QString &name);
  void removeToken(int index);
  void typed(const QString &text);
  // Places chips and the line edit for a width; answers the height used.
  int place(int width, bool apply) const;

  QStringList tokens_;
  QList<QToolButton *> chips_;
  QLineEdit *edit_ = nullptr;
  QCompleter *completer_ = nullptr;
  QStringListModel *model_ = nullptr;
  std::function<QStringList(const QString &)> completions_;
};
