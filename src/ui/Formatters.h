#pragma once

#include <QValidator>

#include <climits>

// Limits what may be typed into a tag field: at most maxLength UTF-16 code
// units. A longer text is refused and the tag-length alert is shown.
class CustomTextFieldFormatter : public QValidator {
  Q_OBJECT
public:
  explicit CustomTextFieldFormatter(QObject *parent = nullptr);

  void setMaximumLength(int maxLength) { maxLength_ = maxLength; }
  int maximumLength() const { return maxLength_; }

  // Whether the proposed text may stand; shows the alert when not.
  bool isPartialStringValid(const QString &proposed) const;
  State validate(QString &input, int &pos) const override;

  // An alert with message (nothing for an empty one), one "OK" button.
  static void showTagErrorAlert(const QString &message);
  static QString tagLengthMessage();

private:
  int maxLength_ = INT_MAX;
};

// Limits a field to a whole number that fits 32 bits (white space at
// either end and one leading sign allowed) of at most maxLength characters.
// An empty field is accepted; a refused edit beeps.
class OnlyIntegerValueFormatter : public QValidator {
  Q_OBJECT
public:
  explicit OnlyIntegerValueFormatter(QObject *parent = nullptr);

  void setMaximumLength(int maxLength) { maxLength_ = maxLength; }
  int maximumLength() const { return maxLength_; }

  bool isPartialStringValid(const QString &text) const;
  State validate(QString &input, int &pos) const override;

private:
  int maxLength_ = INT_MAX;
};
