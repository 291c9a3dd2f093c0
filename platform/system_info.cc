#include "platform/system_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace qvr::platform {
namespace {

uint16_t saturatedMb(uint64_t mb) {
  return static_cast<uint16_t>(std::min<uint64_t>(mb, 0xFFFF));
}

std::string readSmallFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns the number of a "Name:   1234 kB" line of /proc/meminfo, in kB.
std::optional<uint64_t> meminfoKb(std::string_view text, std::string_view name) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') continue;
    line.remove_prefix(name.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() < '0' || line.front() > '9') return std::nullopt;
    uint64_t value = 0;
    for (char c : line) {
      if (c < '0' || c > '9') break;
      // Saturate rather than wrap: the figures end up saturated anyway.
      value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
  }
  return std::nullopt;
}

uint64_t saturatingAdd(uint64_t a, uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

}  // namespace

std::array<uint8_t, 4> osVersionFromRelease(std::string_view release) {
  std::array<uint8_t, 4> version{1, 0, 0, 0};
  std::size_t pos = 0;
  for (int part = 1; part <= 3; ++part) {
    if (pos >= release.size() || release[pos] < '0' || release[pos] > '9') break;
    unsigned value = 0;
    while (pos < release.size() && release[pos] >= '0' && release[pos] <= '9') {
      value = std::min(value * 10 + static_cast<unsigned>(release[pos] - '0'), 255u);
      ++pos;
    }
    version[part] = static_cast<uint8_t>(value);
    if (pos >= release.size() || release[pos] != '.') break;
    ++pos;
  }
  return version;
}

std::array<uint8_t, 4> osVersion() {
  utsname name{};
  if (uname(&name) != 0) return {1, 0, 0, 0};
  return osVersionFromRelease(name.release);
}

std::string_view cpuModelFromCpuinfo(std::string_view cpuinfo) {
  std::size_t pos = 0;
  while (pos < cpuinfo.size()) {
    std::size_t end = cpuinfo.find('\n', pos);
    if (end == std::string_view::npos) end = cpuinfo.size();
    std::string_view line = cpuinfo.substr(pos, end - pos);
    pos = end + 1;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = line.substr(0, colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    if (key != "model name") continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
    return value;
  }
  return {};
}

std::size_t cpuName(char name[48]) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned regs[12];
  if (__get_cpuid_max(0x80000000u, nullptr) >= 0x80000004u) {
    // Leaves 0x80000002..4 give the brand string 16 bytes at a time, in the
    // register order eax, ebx, ecx, edx.
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
      __cpuid(0x80000002u + leaf, regs[leaf * 4], regs[leaf * 4 + 1], regs[leaf * 4 + 2], regs[leaf * 4 + 3]);
    }
    std::memcpy(name, regs, 48);
    return 48;
  }
  unsigned maxLeaf, ebx, ecx, edx;
  __cpuid(0, maxLeaf, ebx, ecx, edx);
  // The vendor text reads in the order ebx, edx, ecx.
  std::memcpy(name, &ebx, 4);
  std::memcpy(name + 4, &edx, 4);
  std::memcpy(name + 8, &ecx, 4);
  return 12;
#else
  const std::string cpuinfo = readSmallFile("/proc/cpuinfo");
  const std::string_view model = cpuModelFromCpuinfo(cpuinfo);
  if (model.empty()) return 0;
  std::memset(name, 0, 48);
  std::memcpy(name, model.data(), std::min<std::size_t>(model.size(), 48));
  return 48;
#endif
}

std::optional<MemoryFigures> memoryFromMeminfo(std::string_view meminfo) {
  const std::optional<uint64_t> total = meminfoKb(meminfo, "MemTotal");
  if (!total) return std::nullopt;
  auto kb = [&](std::string_view name) { return meminfoKb(meminfo, name).value_or(0); };
  // The counterpart of free + active + inactive + wired pages: MemFree, the
  // Active and Inactive LRU lists (anonymous and file pages, which hold the
  // page cache), and as "wired" the memory the kernel cannot page out:
  // Unevictable (mlocked and ramfs pages), unreclaimable slab, kernel stacks
  // and page tables.
  uint64_t all = kb("MemFree");
  for (std::string_view name : {"Active", "Inactive", "Unevictable", "SUnreclaim", "KernelStack", "PageTables"}) {
    all = saturatingAdd(all, kb(name));
  }
  MemoryFigures figures;
  figures.physicalMb = saturatedMb(*total >> 10);
  figures.freeMb = saturatedMb(kb("MemFree") >> 10);
  figures.allPagesMb = saturatedMb(all >> 10);
  return figures;
}

MemoryFigures memoryFigures() {
  if (std::optional<MemoryFigures> figures = memoryFromMeminfo(readSmallFile("/proc/meminfo"))) return *figures;
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return {};
  const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  MemoryFigures figures;
  figures.physicalMb = saturatedMb(static_cast<uint64_t>(info.totalram) * unit >> 20);
  figures.freeMb = saturatedMb(static_cast<uint64_t>(info.freeram) * unit >> 20);
  // sysinfo has no page lists; every page is free, active, inactive or
  // wired, so the whole memory stands for their sum.
  figures.allPagesMb = figures.physicalMb;
  return figures;
}

}  // namespace qvr::platform
