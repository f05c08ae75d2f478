// The check of a module file, through its open descriptor, before the
// system's loader maps it: everything the loader reads of the file and of
// the mapped image before the library's own code runs must lie where the
// loader will find it. A file that fails would stall the loader, end the
// process inside dlopen (SIGBUS, SIGSEGV, an assertion) or exhaust memory.
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "kavrel/platform/elf_file.h"
#include "file_read.h"

namespace kavrel {

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Dyn = ElfW(Dyn);
using Sym = ElfW(Sym);
using Addr = ElfW(Addr);

// Memory a library's segments may span; far beyond any RFC library, far
// below what a mapping of a hostile size would take.
constexpr std::uint64_t kMaxImageSpan = std::uint64_t{1} << 30;
// Program headers and dynamic entries a library of this kind has at most.
constexpr std::uint64_t kMaxProgramHeaders = 256;
constexpr std::uint64_t kMaxDynamicEntries = 4096;

std::uint64_t SymbolOf(std::uint64_t info) {
#if __ELF_NATIVE_CLASS == 64
  return ELF64_R_SYM(info);
#else
  return ELF32_R_SYM(info);
#endif
}

bool Within(std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
  return offset <= size && count <= size - offset;
}

class ModuleCheck {
 public:
  ModuleCheck(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  // Empty when the file is a library the loader can map; else what is wrong.
  std::u16string Problem() {
    Ehdr eh{};
    if (!Read(0, &eh, sizeof eh)) return u"its ELF header is cut short";
    if (eh.e_type != ET_DYN) return u"it is no shared library (ELF type " + Number(eh.e_type) + u")";
    if (eh.e_ident[EI_VERSION] != EV_CURRENT || eh.e_version != EV_CURRENT) return u"its ELF version is unknown";
    if (eh.e_phentsize != sizeof(Phdr)) return u"its program header size is wrong";
    if (eh.e_phnum == 0 || eh.e_phnum == PN_XNUM || eh.e_phnum > kMaxProgramHeaders)
      return u"its number of program headers (" + Number(eh.e_phnum) + u") is out of range";
    if (!Within(eh.e_phoff, std::uint64_t{eh.e_phnum} * sizeof(Phdr), size_)) return u"its program headers end past the end of the file";
    std::vector<Phdr> headers(eh.e_phnum);
    if (!Read(eh.e_phoff, headers.data(), headers.size() * sizeof(Phdr))) return u"its program headers cannot be read";
    phoff_ = eh.e_phoff;
    if (auto problem = Segments(headers); !problem.empty()) return problem;
    return Dynamic();
  }

 private:
  static std::u16string Number(std::uint64_t value) {
    std::u16string text;
    do {
      text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
      value /= 10;
    } while (value != 0);
    return text;
  }

  bool Read(std::uint64_t offset, void* out, std::uint64_t count) const {
    return Within(offset, count, size_) && detail::ReadAt(fd_, offset, out, count);
  }

  // The loadable segment whose memory holds [address, address + count); with
  // fileBacked, within the part the file fills. Null when none does.
  bool RelroWithinMappedPages(const Phdr& relro) const {
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    if (relro.p_vaddr > std::numeric_limits<std::uint64_t>::max() - relro.p_memsz) return false;
    const std::uint64_t end = (relro.p_vaddr + relro.p_memsz) / page * page;
    if (end <= relro.p_vaddr) return true;  // less than a page: nothing is protected
    for (const Phdr& load : loads_) {
      const std::uint64_t mappedEnd = (load.p_vaddr + load.p_memsz + page - 1) / page * page;
      if (relro.p_vaddr >= load.p_vaddr && end <= mappedEnd) return true;
    }
    return false;
  }

  const Phdr* LoadOf(std::uint64_t address, std::uint64_t count, bool fileBacked) const {
    for (const Phdr& load : loads_) {
      const std::uint64_t extent = fileBacked ? load.p_filesz : load.p_memsz;
      if (address >= load.p_vaddr && Within(address - load.p_vaddr, count, extent)) return &load;
    }
    return nullptr;
  }

  // Reads [address, address + count) of the image from the file part of a
  // loadable segment.
  bool ReadImage(std::uint64_t address, void* out, std::uint64_t count) const {
    const Phdr* load = LoadOf(address, count, true);
    return load != nullptr && Read(load->p_offset + (address - load->p_vaddr), out, count);
  }

  std::u16string Segments(const std::vector<Phdr>& headers) {
    const Phdr* dynamic = nullptr;
    for (const Phdr& ph : headers) {
      if (ph.p_type == PT_LOAD) {
        if (!Within(ph.p_offset, ph.p_filesz, size_)) return u"it ends before the parts that a library is loaded from";
        if (ph.p_filesz > ph.p_memsz) return u"a loadable segment is larger in the file than in memory";
        if (ph.p_align > 1 && ((ph.p_align & (ph.p_align - 1)) != 0 || (ph.p_vaddr - ph.p_offset) % ph.p_align != 0))
          return u"a loadable segment is not aligned";
        if (!loads_.empty() && ph.p_vaddr < loads_.back().p_vaddr + loads_.back().p_memsz)
          return u"its loadable segments overlap or are out of order";
        if (ph.p_memsz > kMaxImageSpan || ph.p_vaddr > std::numeric_limits<std::uint64_t>::max() - ph.p_memsz)
          return u"a loadable segment is out of range";
        loads_.push_back(ph);
      } else if (ph.p_type == PT_DYNAMIC) {
        if (dynamic != nullptr) return u"it has two dynamic sections";
        dynamic = &ph;
      } else if (ph.p_filesz != 0 && !Within(ph.p_offset, ph.p_filesz, size_)) {
        return u"a program header names bytes past the end of the file";
      }
    }
    if (loads_.empty()) return u"it has no loadable segment";
    if (loads_.back().p_vaddr + loads_.back().p_memsz - loads_.front().p_vaddr > kMaxImageSpan)
      return u"its segments span more than 1 GiB of memory";
    for (const Phdr& ph : headers) {
      // Read by the loader in the mapped image: the properties note, and the
      // initial image of thread-local storage (its file bytes; the rest is
      // zeros the loader makes, wherever a linker puts its addresses).
      const std::uint64_t read = ph.p_type == PT_GNU_PROPERTY ? ph.p_memsz : ph.p_type == PT_TLS ? ph.p_filesz : 0;
      if (read != 0 && LoadOf(ph.p_vaddr, read, false) == nullptr)
        return u"a program header names memory outside its loadable segments";
      // Made read-only by the loader whole pages at a time: the pages of
      // its start up to the page its end falls in, within the pages the
      // loadable segments map (a linker pads it to the end of a page).
      if (ph.p_type == PT_GNU_RELRO && ph.p_memsz != 0 && !RelroWithinMappedPages(ph))
        return u"a program header names memory outside its loadable segments";
      // The loader takes the program headers from the image where this one
      // says, as many as the file header counts, and reads them there: they
      // must be the file's own, at the place the image puts them.
      if (ph.p_type == PT_PHDR) {
        const Phdr* load = LoadOf(ph.p_vaddr, headers.size() * sizeof(Phdr), true);
        if (load == nullptr || load->p_offset + (ph.p_vaddr - load->p_vaddr) != phoff_)
          return u"its program headers lie outside its loadable segments";
      }
      if (ph.p_type == PT_TLS && (ph.p_filesz > ph.p_memsz || (ph.p_align > 1 && (ph.p_align & (ph.p_align - 1)) != 0)))
        return u"its thread-local segment is malformed";
    }
    if (dynamic == nullptr) return u"it has no dynamic section";
    if (dynamic->p_filesz < sizeof(Dyn) || dynamic->p_filesz / sizeof(Dyn) > kMaxDynamicEntries)
      return u"its dynamic section is out of range";
    // The loader reads the dynamic section in the mapped image: it must be
    // the file's bytes at the place the image puts them.
    const Phdr* load = LoadOf(dynamic->p_vaddr, dynamic->p_filesz, true);
    if (!Within(dynamic->p_offset, dynamic->p_filesz, size_) || load == nullptr ||
        dynamic->p_offset - load->p_offset != dynamic->p_vaddr - load->p_vaddr)
      return u"its dynamic section lies outside its loadable segments";
    dynamic_.resize(dynamic->p_filesz / sizeof(Dyn));
    if (!Read(dynamic->p_offset, dynamic_.data(), dynamic_.size() * sizeof(Dyn))) return u"its dynamic section cannot be read";
    return {};
  }

  // The value of a tag of the dynamic section (the first); nullopt when missing.
  std::optional<std::uint64_t> Tag(std::int64_t tag) const {
    for (const Dyn& d : dynamic_) {
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag == tag) return d.d_un.d_val;
    }
    return std::nullopt;
  }

  bool HasString(std::uint64_t offset) const {
    if (offset >= strsz_) return false;
    // A NUL must end the string within the table.
    std::vector<char> rest(std::min<std::uint64_t>(strsz_ - offset, 4096));
    return ReadImage(strtab_ + offset, rest.data(), rest.size()) && std::memchr(rest.data(), 0, rest.size()) != nullptr;
  }

  std::u16string Dynamic() {
    bool ended = false;
    for (const Dyn& d : dynamic_)
      if (d.d_tag == DT_NULL) ended = true;
    if (!ended) return u"its dynamic section has no end";
    const auto strtab = Tag(DT_STRTAB), strsz = Tag(DT_STRSZ), symtab = Tag(DT_SYMTAB);
    if (!strtab || !strsz || !symtab) return u"its dynamic section lacks the string or symbol table";
    strtab_ = *strtab;
    strsz_ = *strsz;
    if (LoadOf(strtab_, strsz_, true) == nullptr) return u"its string table lies outside its loadable segments";
    Reads(strtab_, strsz_);
    if (const auto syment = Tag(DT_SYMENT); syment && *syment != sizeof(Sym)) return u"its symbol size is wrong";
    for (const Dyn& d : dynamic_) {
      if (d.d_tag == DT_NULL) break;
      const bool nameTag = d.d_tag == DT_NEEDED || d.d_tag == DT_SONAME || d.d_tag == DT_RPATH ||
                           d.d_tag == DT_RUNPATH || d.d_tag == DT_AUXILIARY || d.d_tag == DT_FILTER;
      if (nameTag && !HasString(d.d_un.d_val)) return u"a name of its dynamic section lies outside its string table";
    }
    std::uint64_t symbols = 0;
    if (auto problem = SymbolCount(symbols); !problem.empty()) return problem;
    if (LoadOf(*symtab, symbols * sizeof(Sym), true) == nullptr) return u"its symbol table lies outside its loadable segments";
    Reads(*symtab, symbols * sizeof(Sym));
    std::vector<Sym> table(symbols);
    if (!ReadImage(*symtab, table.data(), symbols * sizeof(Sym))) return u"its symbol table cannot be read";
    for (const Sym& s : table)
      if (s.st_name != 0 && s.st_name >= strsz_) return u"a symbol's name lies outside its string table";
    if (const auto versym = Tag(DT_VERSYM)) {
      if (LoadOf(*versym, symbols * 2, true) == nullptr) return u"its symbol versions lie outside its loadable segments";
      Reads(*versym, symbols * 2);
    }
    if (auto problem = Versions(); !problem.empty()) return problem;
    if (auto problem = SymbolVersions(symbols); !problem.empty()) return problem;
    if (auto problem = Relocations(symbols); !problem.empty()) return problem;
    if (auto problem = TablesKeptFromRelocations(); !problem.empty()) return problem;
    for (const std::int64_t tag : {DT_INIT, DT_FINI}) {
      if (const auto address = Tag(tag)) {
        const Phdr* load = LoadOf(*address, 1, true);
        if (load == nullptr || (load->p_flags & PF_X) == 0) return u"its start or end code lies outside its code";
      }
    }
    for (const auto& [array, size] : {std::pair{DT_INIT_ARRAY, DT_INIT_ARRAYSZ}, std::pair{DT_FINI_ARRAY, DT_FINI_ARRAYSZ},
                                      std::pair{DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ}}) {
      const auto address = Tag(array);
      const std::uint64_t bytes = Tag(size).value_or(0);
      if (address ? LoadOf(*address, bytes, false) == nullptr || bytes % sizeof(Addr) != 0 : bytes != 0)
        return u"its start or end functions lie outside its loadable segments";
    }
    if (const auto pltgot = Tag(DT_PLTGOT); pltgot && LoadOf(*pltgot, 3 * sizeof(Addr), false) == nullptr)
      return u"its global offset table lies outside its loadable segments";
    return {};
  }

  // The number of symbols, from the hash table the loader looks names up in.
  std::u16string SymbolCount(std::uint64_t& symbols) {
    if (const auto gnu = Tag(DT_GNU_HASH)) {
      std::uint32_t header[4];
      if (!ReadImage(*gnu, header, sizeof header)) return u"its hash table lies outside its loadable segments";
      const std::uint32_t buckets = header[0], offset = header[1], bloom = header[2];
      if (bloom == 0 || (bloom & (bloom - 1)) != 0 || header[3] >= 8 * sizeof(Addr)) return u"its hash table is malformed";
      const std::uint64_t bucketsAt = *gnu + sizeof header + std::uint64_t{bloom} * sizeof(Addr);
      // Checked before anything is sized by the counts the file gives.
      if (LoadOf(bucketsAt, std::uint64_t{buckets} * 4, true) == nullptr) return u"its hash table lies outside its loadable segments";
      std::vector<std::uint32_t> bucket(buckets);
      const std::uint64_t chains = bucketsAt + std::uint64_t{buckets} * 4;
      if (!ReadImage(bucketsAt, bucket.data(), std::uint64_t{buckets} * 4)) return u"its hash table lies outside its loadable segments";
      std::uint64_t last = 0;
      for (std::uint32_t b : bucket) last = std::max<std::uint64_t>(last, b);
      symbols = offset;
      if (last >= offset) {
        // The last chain runs to a value with its lowest bit set; read in
        // blocks.
        std::uint32_t block[1024];
        for (std::uint64_t i = last;;) {
          const Phdr* load = LoadOf(chains + (i - offset) * 4, 4, true);
          if (load == nullptr) return u"its hash table lies outside its loadable segments";
          const std::uint64_t left = (load->p_vaddr + load->p_filesz - (chains + (i - offset) * 4)) / 4;
          const std::uint64_t count = std::min<std::uint64_t>(left, std::size(block));
          if (!ReadImage(chains + (i - offset) * 4, block, count * 4)) return u"its hash table lies outside its loadable segments";
          std::uint64_t j = 0;
          while (j < count && (block[j] & 1) == 0) ++j;
          if (j < count) {
            symbols = i + j + 1;
            break;
          }
          i += count;
        }
      }
      for (std::uint32_t b : bucket)
        if (b != 0 && b < offset) return u"its hash table is malformed";
      Reads(*gnu, chains + (symbols > offset ? (symbols - offset) * 4 : 0) - *gnu);
      return {};
    }
    if (const auto hash = Tag(DT_HASH)) {
      std::uint32_t header[2];
      if (!ReadImage(*hash, header, sizeof header) || LoadOf(*hash, 8 + (std::uint64_t{header[0]} + header[1]) * 4, true) == nullptr)
        return u"its hash table lies outside its loadable segments";
      symbols = header[1];
      Reads(*hash, 8 + (std::uint64_t{header[0]} + header[1]) * 4);
      return {};
    }
    return u"it has no hash table";
  }

  // The version needs and definitions, which the loader walks as chains
  // (to an entry whose next is 0; at most as many entries as the file holds).
  std::u16string Versions() {
    const std::uint64_t most = size_ / 8 + 1;
    if (const auto need = Tag(DT_VERNEED)) {
      std::uint64_t at = *need;
      for (std::uint64_t i = 0;; ++i) {
        ElfW(Verneed) entry{};
        if (i == most || !ReadImage(at, &entry, sizeof entry) || !HasString(entry.vn_file)) return u"its version needs are malformed";
        Reads(at, sizeof entry);
        std::uint64_t auxAt = at + entry.vn_aux;
        for (unsigned j = 0; j < entry.vn_cnt; ++j) {
          ElfW(Vernaux) aux{};
          if (!ReadImage(auxAt, &aux, sizeof aux) || !HasString(aux.vna_name)) return u"its version needs are malformed";
          Reads(auxAt, sizeof aux);
          versionsHigh_ = std::max<std::uint64_t>(versionsHigh_, aux.vna_other & 0x7fff);
          if (aux.vna_next == 0) break;
          auxAt += aux.vna_next;
        }
        if (entry.vn_next == 0) break;
        at += entry.vn_next;
      }
    }
    if (const auto def = Tag(DT_VERDEF)) {
      std::uint64_t at = *def;
      for (std::uint64_t i = 0;; ++i) {
        ElfW(Verdef) entry{};
        if (i == most || !ReadImage(at, &entry, sizeof entry)) return u"its version definitions are malformed";
        Reads(at, sizeof entry);
        versionsHigh_ = std::max<std::uint64_t>(versionsHigh_, entry.vd_ndx & 0x7fff);
        ElfW(Verdaux) aux{};
        if (entry.vd_cnt != 0 && (!ReadImage(at + entry.vd_aux, &aux, sizeof aux) || !HasString(aux.vda_name)))
          return u"its version definitions are malformed";
        if (entry.vd_cnt != 0) Reads(at + entry.vd_aux, sizeof aux);
        if (entry.vd_next == 0) break;
        at += entry.vd_next;
      }
    }
    return {};
  }

  // Each symbol's version is an index into the versions the needs and
  // definitions number: the loader looks each one up in a table of that
  // many entries, unchecked, and a table without any versions is none.
  std::u16string SymbolVersions(std::uint64_t symbols) {
    const auto versym = Tag(DT_VERSYM);
    if (!versym) return {};
    if (versionsHigh_ == 0) return u"its symbol versions name no version needs or definitions";
    std::vector<std::uint16_t> versions(symbols);
    if (!ReadImage(*versym, versions.data(), symbols * 2)) return u"its symbol versions cannot be read";
    for (const std::uint16_t v : versions)
      if ((v & 0x7fff) > versionsHigh_) return u"a symbol's version is none of its version needs or definitions";
    return {};
  }

  // A table the loader reads while it relocates the library and looks up
  // its symbols: no relocation may write into it.
  void Reads(std::uint64_t address, std::uint64_t count) { read_.emplace_back(address, count); }

  std::u16string TablesKeptFromRelocations() {
    std::sort(written_.begin(), written_.end());
    for (const auto& [address, count] : read_) {
      // The first relocation whose word ends past the table's start.
      const auto first = std::lower_bound(written_.begin(), written_.end(),
                                          address >= sizeof(Addr) ? address - sizeof(Addr) + 1 : 0);
      if (count != 0 && first != written_.end() && *first < address + count)
        return u"a relocation writes into a table the loader reads";
    }
    return {};
  }

  // Each relocation writes into a writable segment (or one the loader makes
  // writable for it) and names a symbol of the table.
  template <class Rel>
  std::u16string RelocationTable(std::uint64_t address, std::uint64_t bytes, std::uint64_t symbols, bool textRelocations) {
    if (bytes % sizeof(Rel) != 0 || LoadOf(address, bytes, true) == nullptr)
      return u"its relocations lie outside its loadable segments";
    std::vector<Rel> table(bytes / sizeof(Rel));
    if (!ReadImage(address, table.data(), bytes)) return u"its relocations cannot be read";
    for (const Rel& r : table) {
      const Phdr* load = LoadOf(r.r_offset, sizeof(Addr), false);
      if (load == nullptr || (!textRelocations && (load->p_flags & PF_W) == 0))
        return u"a relocation writes outside its writable segments";
      written_.push_back(r.r_offset);
      if (SymbolOf(r.r_info) >= symbols && SymbolOf(r.r_info) != 0) return u"a relocation names no symbol of its table";
    }
    return {};
  }

  std::u16string Relocations(std::uint64_t symbols) {
    const bool text = Tag(DT_TEXTREL).has_value() || (Tag(DT_FLAGS).value_or(0) & DF_TEXTREL) != 0;
#if defined(__x86_64__) || defined(__aarch64__)
    using Rela = ElfW(Rela);
    if (const auto rela = Tag(DT_RELA)) {
      if (auto p = RelocationTable<Rela>(*rela, Tag(DT_RELASZ).value_or(0), symbols, text); !p.empty()) return p;
    } else if (Tag(DT_RELASZ).value_or(0) != 0) {
      return u"its relocations lie outside its loadable segments";
    }
    if (const auto jmprel = Tag(DT_JMPREL)) {
      if (auto p = RelocationTable<Rela>(*jmprel, Tag(DT_PLTRELSZ).value_or(0), symbols, text); !p.empty()) return p;
    }
#endif
    if (const auto rel = Tag(DT_REL)) {
      if (auto p = RelocationTable<ElfW(Rel)>(*rel, Tag(DT_RELSZ).value_or(0), symbols, text); !p.empty()) return p;
    }
#ifdef DT_RELR
    if (const auto relr = Tag(DT_RELR)) {
      const std::uint64_t bytes = Tag(DT_RELRSZ).value_or(0);
      if (bytes % sizeof(Addr) != 0 || LoadOf(*relr, bytes, true) == nullptr)
        return u"its relocations lie outside its loadable segments";
      std::vector<Addr> table(bytes / sizeof(Addr));
      if (!ReadImage(*relr, table.data(), bytes)) return u"its relocations cannot be read";
      Addr base = 0;
      for (const Addr entry : table) {
        if ((entry & 1) == 0) {
          if (LoadOf(entry, sizeof(Addr), false) == nullptr) return u"a relocation writes outside its writable segments";
          written_.push_back(entry);
          base = entry + sizeof(Addr);
        } else {
          for (unsigned bit = 1; bit < 8 * sizeof(Addr); ++bit)
            if (((entry >> bit) & 1) != 0) {
              if (LoadOf(base + (bit - 1) * sizeof(Addr), sizeof(Addr), false) == nullptr)
                return u"a relocation writes outside its writable segments";
              written_.push_back(base + (bit - 1) * sizeof(Addr));
            }
          base += (8 * sizeof(Addr) - 1) * sizeof(Addr);
        }
      }
    }
#endif
    return {};
  }

  int fd_;
  std::uint64_t size_;
  std::vector<Phdr> loads_;
  std::vector<Dyn> dynamic_;
  std::uint64_t phoff_ = 0;
  // What the loader reads, and where the relocations write (each a word).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> read_;
  std::vector<std::uint64_t> written_;
  std::uint64_t strtab_ = 0, strsz_ = 0;
  // The highest version index the needs and definitions give.
  std::uint64_t versionsHigh_ = 0;
};

}  // namespace

TKavrelElfCheckQM KavrelCheckElfModule(int fd) {
  TKavrelElfCheckQM result;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result.reason = u"it is no regular file";
    return result;
  }
  const auto ident = KavrelReadElfIdentity(fd);
  if (!ident) {
    result.reason = u"it does not start with an ELF header";
    return result;
  }
  result.identity = *ident;
  if (!(*ident == KavrelProcessElfIdentity())) {
    result.verdict = TKavrelElfVerdictQM::OtherMachine;
    return result;
  }
  result.reason = ModuleCheck(fd, static_cast<std::uint64_t>(st.st_size)).Problem();
  result.verdict = result.reason.empty() ? TKavrelElfVerdictQM::Loadable : TKavrelElfVerdictQM::Damaged;
  return result;
}

}  // namespace kavrel
