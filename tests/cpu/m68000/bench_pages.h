// The pages a benchmark's memory offers the sound CPU (m68000_device::read_pages and
// write_pages).
// The benchmark sources also build against cores from before the pages existed (the
// baseline of a speed comparison); there every access takes the bus functions.
#pragma once
#include <cstdint>

namespace m68k_bench {

template <class Cpu>
void offer_pages(Cpu& cpu, const uint16_t* const* read_pages, uint16_t* const* write_pages) {
    if constexpr (requires { cpu.read_pages = read_pages; }) cpu.read_pages = read_pages;
    if constexpr (requires { cpu.write_pages = write_pages; }) cpu.write_pages = write_pages;
}

}  // namespace m68k_bench
