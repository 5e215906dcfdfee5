#pragma once
// Everything an instruction family needs: the CPU object, addressing modes and
// operand access, the ALU and flag helpers, and the descriptor-row helpers.
#include "cpu/m68ec020/m68ec020.h"
#include "cpu/m68ec020/m68ec020_alu.h"
#include "cpu/m68ec020/m68ec020_ea.h"
#include "cpu/m68ec020/m68ec020_rows.h"

// The trace-on-change-of-flow mark: with T0 set, the instruction is traced.
inline void mark_flow(m68ec020_cpu& c) { c.trace_pending |= c.flag_t0; }

// Privileged instructions start with this: in user mode the privilege
// violation replaces the instruction and the handler must return at once.
inline bool require_supervisor(m68ec020_cpu& c) {
    if (c.flag_s & 4) return true;
    c.privilege_exception();
    return false;
}
