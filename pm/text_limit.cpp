// An entry field's text limit counts the bytes of the text's 8-bit form, the bytes that
// WinQueryWindowText hands to the program, not Qt's characters: a Cyrillic letter takes two
// of them. What the user types or pastes beyond the limit is dropped whole characters at a
// time, so that the field shows exactly what the program will read.
#include "pm/pm_qt.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// Sits in the field as its validator, which Qt asks after every change of the text, however
// it came (keys, paste, drop, input method, undo).
class ByteLimit : public QValidator {
 public:
  ByteLimit(HWND field, QObject *parent) : QValidator(parent), field(field) {}
  State validate(QString &input, int &position) const override;

  int limit = 0;
  mutable QString last;  // the text after the last change let through

 private:
  qsizetype bytesOf(const QString &text) const { return pmBytesOf(pmWindow(field), text).size(); }
  HWND field;
};

// The start of the character that ends just before at, no further back than from: a
// surrogate pair is one character.
qsizetype characterBefore(const QString &text, qsizetype at, qsizetype from) {
  if (at - 2 >= from && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate())
    return at - 2;
  return at - 1;
}

QValidator::State ByteLimit::validate(QString &input, int &position) const {
  if (pmWindow(field) == nullptr) return Acceptable;
  // What the change put in lies between what it kept of the old text at the start and at
  // the end; only that part is cut. A change that only removes is always let through.
  qsizetype head = 0;
  while (head < last.size() && head < input.size() && last[head] == input[head]) head++;
  qsizetype tail = 0;
  while (tail < last.size() - head && tail < input.size() - head &&
         last[last.size() - 1 - tail] == input[input.size() - 1 - tail])
    tail++;
  const QString after = input.right(tail);
  qsizetype end = input.size() - tail;
  // Qt's own limit, in characters, may have split a pair: its half is no character at all.
  if (end > head && input[end - 1].isHighSurrogate()) end--;
  while (end > head && bytesOf(input.left(end) + after) > limit)
    end = characterBefore(input, end, head);
  if (end != input.size() - tail) {
    input = input.left(end) + after;
    position = int(end);
  }
  last = input;
  return Acceptable;
}

ByteLimit *byteLimitOf(QLineEdit *field) {
  return dynamic_cast<ByteLimit *>(const_cast<QValidator *>(field->validator()));
}

}  // namespace

void pmSetFieldText(PmWindow *w, PCSZ text) {
  auto *field = static_cast<QLineEdit *>(w->widget);
  QByteArray bytes(text != nullptr ? text : "");
  ByteLimit *limit = byteLimitOf(field);
  if (limit != nullptr && bytes.size() > limit->limit) {
    // Cut as WinQueryWindowText would cut it: never inside a UTF-8 sequence.
    QByteArray kept(limit->limit + 1, '\0');
    kept.truncate(pmCopyOut(bytes, limit->limit + 1, kept.data()));
    bytes = kept;
  }
  const QString shown = pmTextFromBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
  pmRememberText(w, bytes.constData(), shown);
  if (limit != nullptr) limit->last = shown;
  field->setText(shown);
  field->setCursorPosition(0);  // the start of a long text shows
}

void pmSetTextLimit(HWND hwnd, int bytes) {
  PmWindow *w = pmWindow(hwnd);
  if (w == nullptr || w->widget == nullptr) return;
  auto *field = static_cast<QLineEdit *>(w->widget);
  // Qt sets the text anew for a limit, which puts the cursor at its end; keep it where it
  // was, so that a long initial text still shows from its start.
  const int cursor = field->cursorPosition();
  ByteLimit *limit = byteLimitOf(field);
  if (limit == nullptr) limit = new ByteLimit(hwnd, field);
  limit->limit = bytes;
  limit->last = field->text();
  const QByteArray current = pmBytesOf(w, field->text());
  if (field->validator() != limit) field->setValidator(limit);
  if (current.size() > bytes) pmSetFieldText(w, current.constData());
  // Every character takes a byte at least: Qt's own limit never cuts what fits in bytes.
  field->setMaxLength(bytes);
  field->setCursorPosition(cursor);
}
