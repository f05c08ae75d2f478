/*
 * Parses a WHERE condition once into a tree of Nodes and binds each field name to its component
 * index and type. Matches then evaluates that tree against each row. Tokenize splits the text into
 * words, quoted literals, parentheses and comparison symbols. Parser descends recursively, with OR
 * binding loosest, then AND, then NOT and parentheses, then single comparisons. Eval walks the
 * tree and reads each field as row.items[field]. A blank clause leaves root_ null, and then every
 * row matches.
 */
#include "where_clause.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "text.h"

namespace rfcsim {

// kAnd and kOr use both children, while kNot uses only left. The leaf kinds use field, type and
// literal, plus literal2 as BETWEEN's upper bound. cmp is read only for kCompare.
struct WhereClause::Node {
  enum Op { kAnd, kOr, kNot, kCompare, kLike, kBetween, kInitial } op = kCompare;
  std::string cmp;  // =, <>, <, >, <=, >=
  int field = -1;
  const Type* type = nullptr;
  std::string literal, literal2;
  std::unique_ptr<Node> left, right;
};

namespace {

struct Token {
  enum Kind { kWord, kString, kSymbol, kEnd } kind;
  std::string text;
};

// Literals may be quoted with ' or `, and a doubled quote inside stands for one, so 'it''s' gives
// it's. Unquoted numbers arrive as words.
std::vector<Token> Tokenize(const std::string& s) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '\'' || c == '`') {
      char q = c;
      std::string lit;
      ++i;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == q) {
          if (i + 1 < s.size() && s[i + 1] == q) {
            lit += q;
            i += 2;
            continue;
          }
          closed = true;
          ++i;
          break;
        }
        lit += s[i++];
      }
      // A literal that is not closed is refused instead of running to the end of the text.
      if (!closed) throw WhereError("unclosed literal");
      out.push_back({Token::kString, lit});
    } else if (c == '(' || c == ')') {
      out.push_back({Token::kSymbol, std::string(1, c)});
      ++i;
    } else if (c == '=' || c == '<' || c == '>') {
      std::string op(1, c);
      // Only < and > take a second character, giving <=, <>, >= or >>. A leading = always stays
      // alone.
      if (i + 1 < s.size() && (s[i + 1] == '=' || s[i + 1] == '>') && c != '=') op += s[++i];
      ++i;
      out.push_back({Token::kSymbol, op});
    } else {
      std::string w;
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '(' &&
             s[i] != ')' && s[i] != '=' && s[i] != '<' && s[i] != '>' && s[i] != '\'')
        w += s[i++];
      out.push_back({Token::kWord, w});
    }
  }
  // The kEnd sentinel lets the parser read t_[p_] at any point without checking bounds.
  out.push_back({Token::kEnd, {}});
  return out;
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, const Type& row) : t_(std::move(tokens)), row_(row) {}

  std::unique_ptr<WhereClause::Node> Parse() {
    auto n = Or();
    if (t_[p_].kind != Token::kEnd) throw WhereError("unexpected '" + t_[p_].text + "'");
    return n;
  }

 private:
  using NodePtr = std::unique_ptr<WhereClause::Node>;
  // Case-insensitive. The token is consumed only when it matches.
  bool Keyword(const char* k) {
    if (t_[p_].kind == Token::kWord && EqualNoCase(t_[p_].text, k)) {
      ++p_;
      return true;
    }
    return false;
  }
  NodePtr Join(WhereClause::Node::Op op, NodePtr l, NodePtr r) {
    auto n = std::make_unique<WhereClause::Node>();
    n->op = op;
    n->left = std::move(l);
    n->right = std::move(r);
    return n;
  }
  NodePtr Or() {
    // Left-associative, so A OR B OR C becomes ((A OR B) OR C).
    auto n = And();
    while (Keyword("OR")) n = Join(WhereClause::Node::kOr, std::move(n), And());
    return n;
  }
  NodePtr And() {
    auto n = Not();
    while (Keyword("AND")) n = Join(WhereClause::Node::kAnd, std::move(n), Not());
    return n;
  }
  NodePtr Not() {
    // NOT binds tighter than AND, so NOT A AND B means (NOT A) AND B.
    if (Keyword("NOT")) return Join(WhereClause::Node::kNot, Not(), nullptr);
    if (t_[p_].kind == Token::kSymbol && t_[p_].text == "(") {
      ++p_;
      auto n = Or();
      if (t_[p_].kind != Token::kSymbol || t_[p_].text != ")") throw WhereError("missing ')'");
      ++p_;
      return n;
    }
    return Comparison();
  }
  std::string Literal() {
    const Token& t = t_[p_];
    // A bare word is accepted as a literal, so numbers and unquoted text need no quotes.
    if (t.kind == Token::kString || t.kind == Token::kWord) {
      ++p_;
      return t.text;
    }
    throw WhereError("a literal is missing");
  }
  NodePtr Comparison() {
    if (t_[p_].kind != Token::kWord) throw WhereError("a field name is missing");
    auto n = std::make_unique<WhereClause::Node>();
    std::string name = t_[p_++].text;
    n->field = FindComponent(row_, name);
    // An unknown field is refused at parse time, so Eval never indexes a missing component.
    if (n->field < 0) throw WhereError("the field " + name + " is unknown");
    n->type = row_.components[n->field].type.get();
    static const std::pair<const char*, const char*> words[] = {
        {"EQ", "="}, {"NE", "<>"}, {"LT", "<"}, {"GT", ">"}, {"LE", "<="}, {"GE", ">="}};
    const Token& op = t_[p_];
    if (op.kind == Token::kSymbol && op.text != "(" && op.text != ")") {
      n->cmp = op.text == "><" ? "<>" : op.text == "=<" ? "<=" : op.text == "=>" ? ">=" : op.text;
      ++p_;
    } else if (Keyword("LIKE")) {
      n->op = WhereClause::Node::kLike;
    } else if (Keyword("BETWEEN")) {
      n->op = WhereClause::Node::kBetween;
      n->literal = Literal();
      // The AND is consumed here, so And() cannot take it as a conjunction.
      if (!Keyword("AND")) throw WhereError("BETWEEN needs AND");
      n->literal2 = Literal();
      return n;
    } else if (Keyword("IS")) {
      bool negate = Keyword("NOT");
      if (!Keyword("INITIAL")) throw WhereError("IS needs INITIAL");
      n->op = WhereClause::Node::kInitial;
      // IS INITIAL takes no literal. IS NOT INITIAL is wrapped in a kNot node.
      return negate ? Join(WhereClause::Node::kNot, std::move(n), nullptr) : std::move(n);
    } else {
      bool found = false;
      for (const auto& [w, s] : words)
        if (Keyword(w)) {
          n->cmp = s;
          found = true;
          break;
        }
      if (!found) throw WhereError("an operator is missing after " + name);
    }
    n->literal = Literal();
    return n;
  }

  std::vector<Token> t_;
  std::size_t p_ = 0;
  const Type& row_;
};

// Num and Packed count as numeric, so Num "0042" equals the literal 42.
bool Numeric(Kind k) {
  return k == Kind::kInt || k == Kind::kInt2 || k == Kind::kInt1 || k == Kind::kFloat ||
         k == Kind::kPacked || k == Kind::kNum;
}

// A numeric field is read through Data::Float, and the literal must parse as a number in full. Any
// other field compares its text form byte by byte after the literal loses its trailing blanks,
// matching the right-trimmed form of Char values.
int Compare(const Type& type, const Value& v, const std::string& literal) {
  if (Numeric(type.kind)) {
    double a = Data(&type, const_cast<Value*>(&v)).Float();
    std::string text = Trim(literal);
    char* end = nullptr;
    double b = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != 0) throw WhereError("'" + literal + "' is not a number");
    return a < b ? -1 : a > b ? 1 : 0;
  }
  std::string a = ToText(type, v);
  std::string b = literal;
  while (!b.empty() && b.back() == ' ') b.pop_back();
  return a < b ? -1 : a > b ? 1 : 0;
}

// % matches any run of bytes, including none, by trying every split point. _ matches exactly one
// byte. There is no escape character.
bool Like(const std::string& pattern, const std::string& text, std::size_t p = 0,
          std::size_t t = 0) {
  while (p < pattern.size()) {
    if (pattern[p] == '%') {
      for (std::size_t k = t; k <= text.size(); ++k)
        if (Like(pattern, text, p + 1, k)) return true;
      return false;
    }
    if (t >= text.size() || (pattern[p] != '_' && pattern[p] != text[t])) return false;
    ++p;
    ++t;
  }
  return t == text.size();
}

bool Eval(const WhereClause::Node& n, const Value& row) {
  using Node = WhereClause::Node;
  switch (n.op) {
    case Node::kAnd: return Eval(*n.left, row) && Eval(*n.right, row);
    case Node::kOr: return Eval(*n.left, row) || Eval(*n.right, row);
    case Node::kNot: return !Eval(*n.left, row);
    // The pattern must match the whole text form. For Char fields, that form has no trailing
    // blanks.
    case Node::kLike: return Like(n.literal, ToText(*n.type, row.items[n.field]));
    case Node::kBetween:
      return Compare(*n.type, row.items[n.field], n.literal) >= 0 &&
             Compare(*n.type, row.items[n.field], n.literal2) <= 0;
    case Node::kInitial: {
      Value initial = Initial(*n.type);
      // A field is initial when its text form equals the text form of the type's initial value.
      return ToText(*n.type, row.items[n.field]) == ToText(*n.type, initial);
    }
    case Node::kCompare: {
      int c = Compare(*n.type, row.items[n.field], n.literal);
      if (n.cmp == "=") return c == 0;
      if (n.cmp == "<>") return c != 0;
      if (n.cmp == "<") return c < 0;
      if (n.cmp == ">") return c > 0;
      if (n.cmp == "<=") return c <= 0;
      if (n.cmp == ">=") return c >= 0;
      return false;
    }
  }
  return false;
}

}  // namespace

WhereClause::WhereClause(const std::string& text, const Type& row) {
  // A blank clause builds no tree.
  if (Trim(text).empty()) return;
  root_ = Parser(Tokenize(text), row).Parse();
}

WhereClause::~WhereClause() = default;

bool WhereClause::Matches(const Value& row) const { return root_ == nullptr || Eval(*root_, row); }

}  // namespace rfcsim
