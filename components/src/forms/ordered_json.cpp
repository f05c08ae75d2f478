#include "forms/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "kavrel/core/exceptions.h"

namespace kavrel::forms::detail {

namespace {

// U+FEFF in UTF-8: a byte order mark at the start of a form, a zero-width
// no-break space anywhere else.
constexpr char kFeff[] = "\xEF\xBB\xBF";

// Walks a text that QJsonDocument has already accepted, so it needs no
// error handling of its own; scalars are decoded by Qt as well.
class Walker {
 public:
  explicit Walker(const QByteArray& text) : t_(text) {}

  OrderedNode Value() {
    Blanks();
    OrderedNode node;
    const char c = t_[p_];
    if (c == '{') {
      node.kind = OrderedNode::Object;
      ++p_;
      Blanks();
      if (t_[p_] == '}') {
        ++p_;
        return node;
      }
      for (;;) {
        Blanks();
        const QString key = Decode(StringToken()).toString();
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
  qsizetype p_ = 0;
};

}  // namespace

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
  const QByteArray text = form.startsWith(kFeff) ? form.mid(3) : form;
  QJsonParseError error{};
  QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError) {
    const QString message = QStringLiteral("The form is not valid JSON (at offset %1: %2).")
                                .arg(error.offset)
                                .arg(error.errorString());
    throw EKavrelExceptionQM(message.toStdU16String());
  }
  return Walker(text).Value();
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
