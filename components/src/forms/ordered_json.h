// A JSON reader that keeps the order of object members. QJsonObject sorts
// its keys, but a form is read in document order: a component stored with
// the older "Connected" after Active ends with the value read last.
#ifndef KAVREL_COMPONENTS_SRC_FORMS_ORDERED_JSON_H
#define KAVREL_COMPONENTS_SRC_FORMS_ORDERED_JSON_H

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace kavrel::forms::detail {

struct OrderedNode {
  enum Kind { Scalar, Array, Object };
  Kind kind = Scalar;
  QJsonValue scalar;                                   // Scalar: null, bool, number or string
  QByteArray text;                                     // Scalar: the token as written
  std::vector<OrderedNode> items;                      // Array
  struct Member;
  std::vector<Member> members;                         // Object, in document order
  qsizetype offset = -1;                               // where the node starts in the form (bytes), when read

  bool IsObject() const { return kind == Object; }
  bool IsArray() const { return kind == Array; }
  // The first member named `name`, or null.
  const OrderedNode* Member(const QString& name) const;
  // The node as a QJsonValue (object members sorted).
  QJsonValue ToJson() const;
};

// A member of an object node: its name and value. (A std::pair of the node
// type inside the node itself is not portable: a pair needs its parts
// complete where the node's implicit members are defined.)
struct OrderedNode::Member {
  Member(QString name, OrderedNode value) : first(std::move(name)), second(std::move(value)) {}
  QString first;
  OrderedNode second;
};

// Parses a whole document; a leading UTF-8 byte order mark is skipped.
// Throws EKavrelExceptionQM with the offset (bytes from the start of the
// form) and Qt's description when the text is no valid JSON, and with the
// offsets and the key when an object gives a key twice, also in another
// case (QJsonDocument would keep one of them without a word) or a key holds a control character.
OrderedNode ParseOrderedJson(const QByteArray& text);

// Whether a text holds a control character (U+0000 to U+001F, U+007F to
// U+009F); the first one, when it does.
std::optional<char16_t> FirstControlCharacter(const QString& text);
// How messages name a character: "U+001F".
QString CodePoint(char16_t c);

// A caller's text as a message quotes it: control characters escaped as
// kavrel::EscapedControls writes them (\n, \x00), so that nothing cuts the
// message short, and at most the first 40 characters, with the length, of
// a longer text.
QString QuotedText(const QString& text);

// The node as indented JSON text, members in their order.
QByteArray WriteOrderedJson(const OrderedNode& node);

}  // namespace kavrel::forms::detail

#endif  // KAVREL_COMPONENTS_SRC_FORMS_ORDERED_JSON_H
