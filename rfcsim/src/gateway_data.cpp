// Copying values between a caller's records and a registered server's
// records. Both sides live in this process and describe their values with
// the same type codes, so values are copied as they are laid out; only
// deep values (STRING, XSTRING) get cells of their own, and a value of one
// length lands in a slot of another cut or padded.
#include <algorithm>
#include <cstring>

#include "gateway.h"
#include "installed.h"
#include "itab.h"
#include "marshal.h"
#include "memory.h"
#include "text.h"

namespace rfcsim {
namespace {

bool IsText(RFC_TYPEHANDLE t) { return t == RFCTYPE_STRING || t == RFCTYPE_XMLDATA; }
bool IsCharLike(RFC_TYPEHANDLE t) {
  return t == RFCTYPE_CHAR || t == RFCTYPE_NUM || t == RFCTYPE_DATE || t == RFCTYPE_TIME;
}

// A fixed slot filled from `src` (len bytes), the rest padded: blanks for
// character types, zero bytes otherwise.
void FillFixed(RFC_TYPEHANDLE type, unsigned char* dst, std::uint32_t dst_len,
               const unsigned char* src, std::uint32_t src_len) {
  std::uint32_t n = std::min(dst_len, src_len);
  if (n != 0) std::memcpy(dst, src, n);
  if (IsCharLike(type)) {
    if (n < dst_len) PutBlanks(dst + n, dst_len - n);
  } else if (n < dst_len) {
    std::memset(dst + n, 0, dst_len - n);
  }
}

std::string TextOf(const RFC_PARAMETER& p) {
  if (p.addr == nullptr) return {};
  if (IsText(p.type)) {
    const char* cell = *static_cast<char* const*>(p.addr);
    return cell == nullptr ? std::string() : std::string(cell);
  }
  ApiString chars(p.leng / kCharBytes, SAP_UC(0));
  std::memcpy(chars.data(), p.addr, chars.size() * kCharBytes);
  while (!chars.empty() && (chars.back() == SAP_UC(' ') || chars.back() == 0)) chars.pop_back();
  return FromApi(chars);
}

std::string BytesOf(const RFC_PARAMETER& p) {
  if (p.addr == nullptr) return {};
  if (p.type == RFCTYPE_XSTRING) {
    const auto* x = static_cast<const RFC_XSTRING*>(p.addr);
    return x->content == nullptr ? std::string()
                                 : std::string(reinterpret_cast<const char*>(x->content), x->length);
  }
  return std::string(static_cast<const char*>(p.addr), p.leng);
}

void CopyValue(const RFC_PARAMETER& from, RFC_PARAMETER* to) {
  if (to->addr == nullptr) return;
  if (IsText(to->type)) {
    std::string text = TextOf(from);
    char*& cell = *static_cast<char**>(to->addr);
    char* fresh = AllocString(text);
    if (fresh == nullptr) return;
    FreeString(cell);
    cell = fresh;
    to->leng = static_cast<std::uint32_t>(text.size());
    return;
  }
  if (to->type == RFCTYPE_XSTRING) {
    std::string bytes = BytesOf(from);
    auto* x = static_cast<RFC_XSTRING*>(to->addr);
    if (!ResizeXString(x, static_cast<std::uint32_t>(bytes.size()))) return;
    if (!bytes.empty()) std::memcpy(x->content, bytes.data(), bytes.size());
    to->leng = x->length;
    return;
  }
  if (to->leng == 0) return;
  auto* dst = static_cast<unsigned char*>(to->addr);
  if (IsText(from.type)) {
    // A character the caller's code page cannot hold is refused (ToApi).
    ApiString chars = ToApi(TextOf(from));
    FillFixed(to->type, dst, to->leng, reinterpret_cast<const unsigned char*>(chars.data()),
              static_cast<std::uint32_t>(chars.size() * kCharBytes));
  } else if (from.type == RFCTYPE_XSTRING) {
    std::string bytes = BytesOf(from);
    FillFixed(to->type, dst, to->leng, reinterpret_cast<const unsigned char*>(bytes.data()),
              static_cast<std::uint32_t>(bytes.size()));
  } else {
    FillFixed(to->type, dst, to->leng, static_cast<const unsigned char*>(from.addr),
              from.addr == nullptr ? 0 : from.leng);
  }
}

const RFC_TABLE* FindTableRecord(const RFC_TABLE* tables, const std::string& name) {
  for (const RFC_TABLE* t = tables; t != nullptr && t->name != nullptr; ++t)
    if (EqualNoCase(CountedText(t->name, t->nlen), name)) return t;
  return nullptr;
}

// Row length of a table the server receives: its own record size when it
// names one, else an installed structure's, else the caller's.
std::uint32_t RowLength(const RFC_TABLE& server, const ITab* caller) {
  if (server.leng != 0) return server.leng;
  if (InstalledPtr s = FindInstalled(server.type)) return s->size;
  return caller != nullptr ? caller->Leng() : 0;
}

void CopyRows(ITab& from, ITab& to, RFC_TYPEHANDLE type) {
  to.Clear();
  for (std::uint32_t i = 1; i <= from.Fill(); ++i) {
    unsigned char* row = to.Append();
    if (row == nullptr) return;
    RFC_TYPEHANDLE fill = type == RFCTYPE_CHAR ? RFCTYPE_CHAR : RFCTYPE_BYTE;
    FillFixed(fill, row, to.Leng(), from.Line(i), from.Leng());
  }
}

}  // namespace

void CopyParameters(const RFC_PARAMETER* from, RFC_PARAMETER* to) {
  if (from == nullptr || to == nullptr) return;
  for (RFC_PARAMETER* p = to; p->name != nullptr; ++p) {
    const std::string name = CountedText(p->name, p->nlen);
    const RFC_PARAMETER* source = nullptr;
    for (const RFC_PARAMETER* q = from; q->name != nullptr; ++q)
      if (EqualNoCase(CountedText(q->name, q->nlen), name)) source = q;
    if (source == nullptr) continue;
    try {
      CopyValue(*source, p);
    } catch (const ConversionError& e) {
      throw e.Within(name);
    }
  }
}

void CopyTablesIn(const RFC_TABLE* from, RFC_TABLE* to, std::vector<ITab*>* created) {
  if (to == nullptr) return;
  for (RFC_TABLE* t = to; t->name != nullptr; ++t) {
    const std::string name = CountedText(t->name, t->nlen);
    const RFC_TABLE* source = FindTableRecord(from, name);
    ITab* caller = source != nullptr ? FindITab(source->ithandle) : nullptr;
    std::uint32_t leng = RowLength(*t, caller);
    if (leng == 0) leng = kCharBytes;  // room for one character at least
    ITab* mine = CreateITab(name, leng);
    created->push_back(mine);
    if (caller != nullptr) CopyRows(*caller, *mine, t->type);
    t->ithandle = mine;
  }
}

void CopyTablesOut(const RFC_TABLE* from, RFC_TABLE* to) {
  if (from == nullptr || to == nullptr) return;
  for (RFC_TABLE* t = to; t->name != nullptr; ++t) {
    const RFC_TABLE* source = FindTableRecord(from, CountedText(t->name, t->nlen));
    ITab* server = source != nullptr ? FindITab(source->ithandle) : nullptr;
    ITab* caller = FindITab(t->ithandle);
    if (server != nullptr && caller != nullptr) CopyRows(*server, *caller, t->type);
  }
}

}  // namespace rfcsim
