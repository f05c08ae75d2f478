// Small helpers shared by the stand-in's tests: connection strings, record
// arrays for calls, reading fixed character fields, and a suite fixture
// holding one connection to the demo system.
#ifndef RFCSIM_TEST_UTIL_H
#define RFCSIM_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kavrel/rfc_api.h"
#include "rfcsim/control.h"
#include "test_env.h"

namespace rfcsim_test {

// A writable zero-terminated copy for the non-const text arguments.
inline std::u16string U(std::u16string_view text) { return std::u16string(text); }

// Narrow copy for failure messages (ASCII test data only).
inline std::string N(std::u16string_view text) {
  std::string out;
  // Each UTF-16 unit below 0x80 is kept as its byte and any other becomes '?', so surrogate pairs
  // give two '?'.
  for (char16_t c : text) out += static_cast<char>(c < 0x80 ? c : '?');
  return out;
}

// Two uppercase hex digits per byte, so {0x0A, 0xFF} gives "0AFF"; buf holds the two digits plus
// snprintf's terminator.
inline std::string Hex(const unsigned char* bytes, std::size_t n) {
  std::string out;
  char buf[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    out += buf;
  }
  return out;
}

inline std::u16string DemoLogon() {
  return std::u16string(u"CLIENT=") + RFCSIM_DEMO_CLIENT + u" USER=" + RFCSIM_DEMO_USER +
         u" PASSWD=" + RFCSIM_DEMO_PASSWORD + u" LANG=E";
}

// The text is taken by value so that data() gives the writable buffer the call needs; without an
// info argument the error details go to a local record and are dropped.
inline RFC_HANDLE Open(std::u16string text, RFC_ERROR_INFO_EX* info = nullptr) {
  RFC_ERROR_INFO_EX local{};
  return RfcOpenExU(text.data(), info != nullptr ? info : &local);
}

inline RFC_HANDLE OpenDemo() { return Open(u"TYPE=3 ASHOST=anyhost SYSNR=00 " + DemoLogon()); }

// Every test starts on a freshly reset stand-in with one open connection
// to the demo system (h_), closed again after the test.
class DemoConnectionTest : public ::testing::Test {
 protected:
  // The reset comes before the open so that state left by an earlier test cannot reach this
  // connection; a zero handle ends the test here.
  void SetUp() override {
    RfcSimReset();
    h_ = OpenDemo();
    ASSERT_NE(h_, 0u);
  }
  void TearDown() override {
    RfcCloseU(h_);
    RfcSimReset();
  }
  RFC_HANDLE h_ = 0;
};

inline std::u16string ErrorMessage() {
  RFC_ERROR_INFO_EX info{};
  RfcLastErrorExU(&info);
  return info.message;
}

// Fixed character fields hold UTF-16 padded with blanks.
inline void PutChars(void* dst, std::u16string_view text, std::size_t chars) {
  // Longer text is cut to `chars` and shorter text is blank-padded, so "AB" in four characters is
  // stored as "AB  "; chars * 2 bytes are copied because each UTF-16 unit is two bytes.
  std::u16string field(chars, u' ');
  field.replace(0, std::min(text.size(), chars), text.substr(0, chars));
  std::memcpy(dst, field.data(), chars * 2);
}
// Trailing blanks and zero units are both stripped, so a zero-filled field reads as empty; leading
// blanks stay.
inline std::u16string GetChars(const void* src, std::size_t chars) {
  std::u16string text(static_cast<const char16_t*>(src), chars);
  while (!text.empty() && (text.back() == u' ' || text.back() == 0)) text.pop_back();
  return text;
}

// A zero-terminated RFC_PARAMETER array owning its names and buffers.
class Params {
 public:
  Params() = default;
  Params(const Params&) = delete;
  Params& operator=(const Params&) = delete;
  // Only string and byte-string cells hold library memory and get released here; the value bytes
  // themselves belong to bufs_.
  ~Params() {
    for (auto& r : recs_) {
      if (r.type == RFCTYPE_STRING || r.type == RFCTYPE_XMLDATA) {
        RfcFreeStringU(*static_cast<RFC_STRING*>(r.addr));
      } else if (r.type == RFCTYPE_XSTRING) {
        RfcResizeXStringU(static_cast<RFC_XSTRING*>(r.addr), 0);
      }
    }
  }
  // A value buffer of `leng` bytes (zero-filled); string types get their cell.
  void* Add(std::u16string name, RFC_TYPEHANDLE type, std::uint32_t leng) {
    // Names and buffers sit behind unique_ptr so the pointers stored in records stay put when the
    // vectors grow.
    names_.push_back(std::make_unique<std::u16string>(std::move(name)));
    std::size_t size = type == RFCTYPE_STRING || type == RFCTYPE_XMLDATA ? sizeof(RFC_STRING)
                       : type == RFCTYPE_XSTRING                        ? sizeof(RFC_XSTRING)
                                                                        : leng;
    // A zero length still gets a one-byte buffer, so every record has an address to point at.
    bufs_.push_back(std::make_unique<std::vector<unsigned char>>(size == 0 ? 1 : size, 0));
    void* addr = bufs_.back()->data();
    if (type == RFCTYPE_STRING || type == RFCTYPE_XMLDATA)
      *static_cast<RFC_STRING*>(addr) = RfcAllocStringU(0);
    // The record keeps the caller's leng even for string types, whose buffer is only the cell.
    recs_.push_back(RFC_PARAMETER{names_.back()->data(),
                                  static_cast<std::uint32_t>(names_.back()->size()), type, leng,
                                  addr});
    return addr;
  }
  // The record at index must be a string or XML record from Add; its old string is freed, a new
  // one of utf8.size() bytes is filled, and leng becomes that byte count.
  void SetString(std::size_t index, const std::string& utf8) {
    RFC_STRING& cell = *static_cast<RFC_STRING*>(recs_[index].addr);
    RfcFreeStringU(cell);
    cell = RfcAllocStringU(static_cast<std::uint32_t>(utf8.size()));
    std::memcpy(cell, utf8.data(), utf8.size());
    recs_[index].leng = static_cast<std::uint32_t>(utf8.size());
  }
  // array_ is rebuilt from recs_ on each call with a zeroed record appended as terminator, so the
  // returned pointer lasts only until the next data() call; At reads array_, where the library's
  // changes land, and so works only after data().
  RFC_PARAMETER* data() {
    array_ = recs_;
    array_.push_back(RFC_PARAMETER{});
    return array_.data();
  }
  // After a call: the records as the library left them.
  const RFC_PARAMETER& At(std::size_t index) const { return array_.at(index); }

 private:
  std::vector<std::unique_ptr<std::u16string>> names_;
  std::vector<std::unique_ptr<std::vector<unsigned char>>> bufs_;
  std::vector<RFC_PARAMETER> recs_;
  std::vector<RFC_PARAMETER> array_;
};

// A zero-terminated RFC_TABLE array; the tables are deleted with it.
class Tables {
 public:
  Tables() = default;
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;
  ~Tables() {
    for (auto& t : recs_)
      if (t.ithandle != nullptr) ItDeleteU(t.ithandle);
  }
  ITAB_H Add(std::u16string name, RFC_TYPEHANDLE type, std::uint32_t row_length) {
    names_.push_back(std::make_unique<std::u16string>(std::move(name)));
    // The table handle is created here and deleted by the destructor; it goes into the record
    // passed by reference.
    ITAB_H h = ItCreateU(names_.back()->data(), row_length, 0, 0);
    recs_.push_back(RFC_TABLE{names_.back()->data(),
                              static_cast<std::uint32_t>(names_.back()->size()), type, 0, h,
                              RFC_ITMODE_BYREFERENCE, 0});
    return h;
  }
  // The terminator is pushed, copied into array_, then popped, so recs_ never holds it and
  // repeated calls do not stack terminators.
  RFC_TABLE* data() {
    recs_.push_back(RFC_TABLE{});
    array_ = recs_;
    recs_.pop_back();
    return array_.data();
  }

 private:
  std::vector<std::unique_ptr<std::u16string>> names_;
  std::vector<RFC_TABLE> recs_;
  std::vector<RFC_TABLE> array_;
};

inline RFC_RC Call(RFC_HANDLE h, std::u16string function, Params& in, Params& out, Tables& tables,
                   std::u16string* exception = nullptr) {
  rfc_char_t* ex = nullptr;
  RFC_RC rc = RfcCallReceiveU(h, function.data(), in.data(), out.data(), tables.data(), &ex);
  // The exception text is copied out when asked for and is empty when the library set none.
  if (exception != nullptr) *exception = ex != nullptr ? std::u16string(ex) : std::u16string();
  return rc;
}

}  // namespace rfcsim_test

namespace rfcsim_test {

// A structure installed the way the engine lays records out: two bytes
// per character, F, I and s aligned to their size.
struct Field {
  std::u16string name;
  RFC_TYPEHANDLE type;
  std::uint32_t size;  // characters for C, D, T, N; bytes otherwise
  std::uint32_t decimals = 0;
};

class Installed {
 public:
  // Three layouts are built side by side, with one, two and four bytes per character. Only FLOAT,
  // INT and INT2 are rounded up to a multiple of their own length. For a C field of 3 characters
  // followed by an INT, the INT lands at 4, 8 and 12.
  Installed(std::u16string name, std::vector<Field> fields) : fields_(std::move(fields)) {
    std::vector<RFC_UNICODE_TYPE_ELEMENT> elements;
    std::uint32_t off1 = 0, off2 = 0, off4 = 0;
    for (auto& f : fields_) {
      bool chars = f.type == RFCTYPE_CHAR || f.type == RFCTYPE_DATE || f.type == RFCTYPE_TIME ||
                   f.type == RFCTYPE_NUM;
      std::uint32_t l1 = f.size, l2 = chars ? 2 * f.size : f.size, l4 = chars ? 4 * f.size : f.size;
      if (f.type == RFCTYPE_FLOAT || f.type == RFCTYPE_INT || f.type == RFCTYPE_INT2) {
        auto up = [](std::uint32_t o, std::uint32_t a) { return (o + a - 1) / a * a; };
        off1 = up(off1, l1);
        off2 = up(off2, l2);
        off4 = up(off4, l4);
      }
      // Only the two-byte layout is kept; Off, Text and Int read rows in it.
      offsets_.push_back(off2);
      lengths_.push_back(l2);
      elements.push_back(
          RFC_UNICODE_TYPE_ELEMENT{f.name.data(), f.type, f.decimals, l1, off1, l2, off2, l4, off4});
      off1 += l1;
      off2 += l2;
      off4 += l4;
    }
    // The size is the end of the last field, with no padding after it.
    size_ = off2;
    RfcInstallUnicodeStructureU(name.data(), elements.data(),
                                static_cast<std::uint32_t>(elements.size()), 0, nullptr, &handle_);
  }
  RFC_TYPEHANDLE handle() const { return handle_; }
  std::uint32_t size() const { return size_; }
  // A linear search returns the first field of that name; an unknown name throws out_of_range
  // carrying the name.
  std::uint32_t Off(std::u16string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].name == name) return offsets_[i];
    throw std::out_of_range(N(name));
  }
  std::u16string Text(const void* row, std::u16string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].name == name)
        return GetChars(static_cast<const char*>(row) + offsets_[i], lengths_[i] / 2);
    throw std::out_of_range(N(name));
  }
  // Four bytes are copied from the field's offset in host byte order, which also avoids an
  // unaligned read.
  std::int32_t Int(const void* row, std::u16string_view name) const {
    std::int32_t v;
    std::memcpy(&v, static_cast<const char*>(row) + Off(name), 4);
    return v;
  }

 private:
  std::vector<Field> fields_;
  std::vector<std::uint32_t> offsets_, lengths_;
  std::uint32_t size_ = 0;
  RFC_TYPEHANDLE handle_ = 0;
};

}  // namespace rfcsim_test

#endif  // RFCSIM_TEST_UTIL_H
