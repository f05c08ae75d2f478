#include "forms/ordered_json.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "kavrel/core/exceptions.h"
#include "kavrel/platform/text.h"

namespace kavrel::forms::detail {

namespace {

// U+FEFF in UTF-8: a byte order mark at the start of a form, a zero-width
// no-break space anywhere else.
constexpr char kFeff[] = "\xEF\xBB\xBF";

[[noreturn]] void Refuse(const QString& message) { throw EKavrelExceptionQM(message.toStdU16String()); }

// The four hexadecimal digits of a UTF-16 unit ("001F").
QString Hex4(char16_t c) { return QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')); }

// Walks a text that QJsonDocument has already accepted, so its syntax needs
// no checks of its own; scalars are decoded by Qt as well. What Qt takes
// without a word is refused here: a key given twice in one object, in the
// same or another case (Qt keeps one of them; the store, which reads names
// without regard to case, took the first or the last) and a key with a
// control character (a property name read up to a U+0000 would name
// another property).
class Walker {
 public:
  // `base`: the offset of the text in the form (a byte order mark before it).
  Walker(const QByteArray& text, qsizetype base) : t_(text), base_(base) {}

  OrderedNode Value() {
    Blanks();
    OrderedNode node;
    node.offset = base_ + p_;
    const char c = t_[p_];
    if (c == '{') {
      node.kind = OrderedNode::Object;
      ++p_;
      Blanks();
      if (t_[p_] == '}') {
        ++p_;
        return node;
      }
      QHash<QString, qsizetype> keys;  // offset of each key of this object
      for (;;) {
        Blanks();
        const qsizetype at = base_ + p_;
        const QString key = Decode(StringToken()).toString();
        CheckKey(key, at, keys);
        Blanks();
        ++p_;  // ':'
        node.members.emplace_back(key, Value());
        Blanks();
        if (t_[p_++] == '}') return node;  // else ','
      }
    }
    if (c == '[') {
      node.kind = OrderedNode::Array;
      ++p_;
      Blanks();
      if (t_[p_] == ']') {
        ++p_;
        return node;
      }
      for (;;) {
        node.items.push_back(Value());
        Blanks();
        if (t_[p_++] == ']') return node;
      }
    }
    node.text = c == '"' ? StringToken() : OtherToken();
    node.scalar = Decode(node.text);
    return node;
  }

 private:
  static void CheckKey(const QString& key, qsizetype at, QHash<QString, qsizetype>& keys) {
    if (const std::optional<char16_t> control = FirstControlCharacter(key)) {
      Refuse(QStringLiteral("The form's key \"%1\" at offset %2 holds a control character (%3).")
                 .arg(QuotedText(key), QString::number(at), CodePoint(*control)));
    }
    // The store reads names without regard to case, so "Name" after
    // "name" is the same key given again.
    const QString folded = key.toCaseFolded();
    if (const auto first = keys.constFind(folded); first != keys.cend()) {
      Refuse(QStringLiteral("The form gives the key \"%1\" twice in one object (at offsets %2 and %3).")
                 .arg(QuotedText(key), QString::number(first.value()), QString::number(at)));
    }
    keys.insert(folded, at);
  }
  void Blanks() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
  }
  QByteArray StringToken() {
    const qsizetype start = p_++;
    while (t_[p_] != '"') p_ += t_[p_] == '\\' ? 2 : 1;
    ++p_;
    return t_.mid(start, p_ - start);
  }
  QByteArray OtherToken() {
    const qsizetype start = p_;
    while (p_ < t_.size() && !QByteArrayView(",]} \t\r\n").contains(t_[p_])) ++p_;
    return t_.mid(start, p_ - start);
  }
  // Qt's reader drops a U+FEFF that opens a string as if it were a byte
  // order mark; written as an escape, it keeps it.
  static QJsonValue Decode(QByteArray token) {
    return QJsonDocument::fromJson('[' + token.replace(kFeff, "\\ufeff") + ']').array().at(0);
  }

  const QByteArray& t_;
  const qsizetype base_;
  qsizetype p_ = 0;
};

}  // namespace

QString CodePoint(char16_t c) { return QStringLiteral("U+") + Hex4(c); }

std::optional<char16_t> FirstControlCharacter(const QString& text) {
  for (const QChar c : text)
    if (c.category() == QChar::Other_Control) return c.unicode();
  return std::nullopt;
}

QString QuotedText(const QString& text) {
  constexpr qsizetype kShown = 40;
  // A surrogate pair is not split.
  const qsizetype shown = text.size() > kShown && text[kShown - 1].isHighSurrogate() ? kShown - 1 : kShown;
  QString quoted = QString::fromStdU16String(EscapedControls(text.left(shown).toStdU16String()));
  if (text.size() > shown) quoted += QStringLiteral("... (%1 characters)").arg(text.size());
  return quoted;
}

const OrderedNode* OrderedNode::Member(const QString& name) const {
  for (const auto& [key, node] : members)
    if (key == name) return &node;
  return nullptr;
}

QJsonValue OrderedNode::ToJson() const {
  if (kind == Array) {
    QJsonArray array;
    for (const OrderedNode& item : items) array.append(item.ToJson());
    return array;
  }
  if (kind == Object) {
    QJsonObject object;
    for (const auto& [key, node] : members) object.insert(key, node.ToJson());
    return object;
  }
  return scalar;
}

OrderedNode ParseOrderedJson(const QByteArray& form) {
  const qsizetype base = form.startsWith(kFeff) ? 3 : 0;
  const QByteArray text = form.mid(base);
  QJsonParseError error{};
  QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError) {
    Refuse(QStringLiteral("The form is not valid JSON (at offset %1: %2).")
               .arg(QString::number(base + error.offset), error.errorString()));
  }
  return Walker(text, base).Value();
}

namespace {

void Write(const OrderedNode& node, int indent, QByteArray& out) {
  const QByteArray inner(2 * (indent + 1), ' ');
  if (node.kind == OrderedNode::Scalar) {
    // U+FEFF as an escape: a reader that takes it for a byte order mark at
    // the start of a string would drop it (see Decode).
    const QByteArray text = QJsonDocument(QJsonArray{node.scalar})
                                .toJson(QJsonDocument::Compact)
                                .replace(kFeff, "\\ufeff");
    out += text.mid(1, text.size() - 2);
    return;
  }
  const bool object = node.kind == OrderedNode::Object;
  const std::size_t count = object ? node.members.size() : node.items.size();
  out += object ? '{' : '[';
  if (count == 0) {
    out += object ? '}' : ']';
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    out += i == 0 ? "\n" : ",\n";
    out += inner;
    if (object) {
      Write(OrderedNode{OrderedNode::Scalar, node.members[i].first, {}, {}, {}}, 0, out);
      out += ": ";
      Write(node.members[i].second, indent + 1, out);
    } else {
      Write(node.items[i], indent + 1, out);
    }
  }
  out += '\n' + QByteArray(2 * indent, ' ') + (object ? '}' : ']');
}

}  // namespace

QByteArray WriteOrderedJson(const OrderedNode& node) {
  QByteArray out;
  Write(node, 0, out);
  out += '\n';
  return out;
}

}  // namespace kavrel::forms::detail
