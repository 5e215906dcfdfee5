// The blend table and its functions: each layer pixel, front to back, is handed
// to one function chosen by the layer's row (its blend cell) and the column of
// the cells recorded so far in the pixel's blend state.
#include <algorithm>

#include "video/w5_video.h"

namespace {

// The values index top_factor and state_bit_index, so the order here and in those tables must
// agree.
enum cell { cell_a1, cell_a2, cell_b1, cell_b2 };
enum blend_mode { mode_a, mode_b };

// Own weight and index of the state bit in blend_mode_bits, by cell.
constexpr int top_factor[4] = {8, 11, 14, 17};
constexpr int state_bit_index[4] = {0, 1, 4, 5};

}  // namespace

// Replaces the accumulator's three colour bytes and keeps its top byte. The factors from
// decode_alpha run from 0 to 256, and 256 returns a component unchanged: 200 * 256 >> 8 is 200.
void w5_video::scale_into_acc(uint32_t colour, int32_t f) {
    const uint32_t uf = uint32_t(f);
    uint32_t acc = blend_acc & 0xff000000u;
    for (int sh = 0; sh < 24; sh += 8) acc |= ((((colour >> sh) & 0xff) * uf) >> 8) << sh;
    blend_acc = acc;
}

void w5_video::add_into_acc(uint32_t colour, int32_t f) {
    const uint32_t uf = uint32_t(f);
    uint32_t acc = blend_acc & 0xff000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        uint32_t c = ((blend_acc >> sh) & 0xff) + ((((colour >> sh) & 0xff) * uf) >> 8);
        // Without the limit a sum such as 200 + 100 would carry into the neighbouring component;
        // here it becomes 255.
        acc |= std::min<uint32_t>(c, 255) << sh;
    }
    blend_acc = acc;
}

// A zero state bit ends with 1, as blend_opaque does. Otherwise the bit joins blend_flags, so that
// layers behind see this cell as recorded, and the result is 0.
int w5_video::cell_result(uint8_t state_bit) {
    if (!state_bit) return 1;
    blend_flags = uint8_t(blend_flags | state_bit);
    return 0;
}

int w5_video::blend_opaque(uint32_t colour) {
    blend_acc = colour;
    return 1;
}

// Leaves the accumulator alone but returns 1, where blend_pass returns 0.
int w5_video::blend_done(uint32_t) { return 1; }

int w5_video::blend_pass(uint32_t) { return 0; }

template <int factor>
int w5_video::blend_bottom(uint32_t colour) {
    add_into_acc(colour, blend_factors[factor]);
    return 1;
}

template <int c>
int w5_video::blend_top(uint32_t colour) {
    // The front cell scales and so overwrites the old colour, while the middle and bottom
    // functions add to what it left.
    scale_into_acc(colour, blend_factors[top_factor[c]]);
    return cell_result(blend_mode_bits[state_bit_index[c]]);
}

template <int mode>
int w5_video::blend_top_by_tile(uint32_t colour) {
    const int8_t t = int8_t(blend_tile_bit & 1);
    const int sel = mode == mode_a ? 2 : 6;
    // The second cell is tested first and wins when both entries match. An entry that is neither 0
    // nor 1 as int8_t matches no pixel, and with no match the layer changes nothing and returns 0.
    if (t == int8_t(blend_mode_bits[sel + 1])) return blend_top<mode == mode_a ? cell_a2 : cell_b2>(colour);
    if (t == int8_t(blend_mode_bits[sel])) return blend_top<mode == mode_a ? cell_a1 : cell_b1>(colour);
    return 0;
}

template <int c, int factor>
int w5_video::blend_middle(uint32_t colour) {
    add_into_acc(colour, blend_factors[factor]);
    return cell_result(blend_mode_bits[state_bit_index[c]]);
}

template <int mode, int factor_level2, int factor_level1>
int w5_video::blend_middle_by_tile(uint32_t colour) {
    // Picks the cell in the same order as blend_top_by_tile. The factor for the second cell comes
    // first in the template arguments, so <mode_a, 12, 9> gives cell_a2 factor 12 and cell_a1
    // factor 9, as rows 4 and 2 do.
    const int8_t t = int8_t(blend_tile_bit & 1);
    const int sel = mode == mode_a ? 2 : 6;
    if (t == int8_t(blend_mode_bits[sel + 1]))
        return blend_middle<mode == mode_a ? cell_a2 : cell_b2, factor_level2>(colour);
    if (t == int8_t(blend_mode_bits[sel]))
        return blend_middle<mode == mode_a ? cell_a1 : cell_b1, factor_level1>(colour);
    return 0;
}

void w5_video::blend_bottom_by_state(uint32_t colour) {
    int f;
    // The high four bits follow the same mapping as the blend_bottom columns of row 1: 0x50 takes
    // factor 3, like column 5. Any other value, 0 included, adds nothing.
    switch (blend_flags & 0xf0) {
    case 0x10: f = 0; break;
    case 0x20: f = 1; break;
    case 0x40: f = 2; break;
    case 0x50: f = 3; break;
    case 0x60: f = 4; break;
    case 0x80: f = 5; break;
    case 0x90: f = 6; break;
    case 0xa0: f = 7; break;
    default: return;
    }
    add_into_acc(colour, blend_factors[f]);
}

void w5_video::init_blend_table() {
    // The general fills must come before the single assignments, which overwrite them.
    // Combinations that are not listed stay at blend_pass.
    for (auto& row : blend_table) std::fill(std::begin(row), std::end(row), &w5_video::blend_pass);
    std::fill(std::begin(blend_table[0]), std::end(blend_table[0]), &w5_video::blend_opaque);

    // Row 1: an opaque layer behind blending layers; the column is the set of cells recorded.
    std::fill(std::begin(blend_table[1]), std::end(blend_table[1]), &w5_video::blend_done);
    blend_table[1][0] = &w5_video::blend_opaque;
    blend_table[1][1] = &w5_video::blend_bottom<0>;
    blend_table[1][2] = &w5_video::blend_bottom<1>;
    blend_table[1][4] = &w5_video::blend_bottom<2>;
    blend_table[1][5] = &w5_video::blend_bottom<3>;
    blend_table[1][6] = &w5_video::blend_bottom<4>;
    blend_table[1][8] = &w5_video::blend_bottom<5>;
    blend_table[1][9] = &w5_video::blend_bottom<6>;
    blend_table[1][10] = &w5_video::blend_bottom<7>;

    // Rows 2-5: a blending layer of one cell; in front of everything, or under a cell of the other mode.
    blend_table[2][0] = &w5_video::blend_top<cell_a1>;
    // Columns 4 and 8 have their own factors because the weight of this layer also depends on the
    // cell in front of it.
    blend_table[2][4] = &w5_video::blend_middle<cell_a1, 9>;
    blend_table[2][8] = &w5_video::blend_middle<cell_a1, 10>;
    blend_table[3][0] = &w5_video::blend_top<cell_b1>;
    blend_table[3][1] = &w5_video::blend_middle<cell_b1, 15>;
    blend_table[3][2] = &w5_video::blend_middle<cell_b1, 16>;
    blend_table[4][0] = &w5_video::blend_top<cell_a2>;
    blend_table[4][4] = &w5_video::blend_middle<cell_a2, 12>;
    blend_table[4][8] = &w5_video::blend_middle<cell_a2, 13>;
    blend_table[5][0] = &w5_video::blend_top<cell_b2>;
    blend_table[5][1] = &w5_video::blend_middle<cell_b2, 18>;
    blend_table[5][2] = &w5_video::blend_middle<cell_b2, 19>;

    // Rows 6 and 7: the cell follows each pixel's tile category.
    blend_table[6][0] = &w5_video::blend_top_by_tile<mode_a>;
    blend_table[6][4] = &w5_video::blend_middle_by_tile<mode_a, 12, 9>;
    blend_table[6][8] = &w5_video::blend_middle_by_tile<mode_a, 13, 10>;
    blend_table[7][0] = &w5_video::blend_top_by_tile<mode_b>;
    blend_table[7][1] = &w5_video::blend_middle_by_tile<mode_b, 18, 15>;
    blend_table[7][2] = &w5_video::blend_middle_by_tile<mode_b, 19, 16>;
}

void w5_video::decode_alpha(uint16_t line_alpha) {
    int32_t level[4];
    // Each four-bit field n becomes (15 - n) * 32, capped at 255, with the lowest field in
    // level[0]. So 15 gives 0, 12 gives 96, and 0 to 7 all give 255.
    for (int k = 0; k < 4; k++) level[k] = std::min<int32_t>(255, (15 - ((line_alpha >> (4 * k)) & 15)) << 5);
    const uint8_t pairs[8] = {uint8_t(level[2]), uint8_t(level[0]), uint8_t(level[0]), uint8_t(level[2]),
                              uint8_t(level[3]), uint8_t(level[1]), uint8_t(level[1]), uint8_t(level[3])};
    std::copy(std::begin(pairs), std::end(pairs), alpha_levels);

    // Multiplies two levels with 255 standing for one, rounding down: 96 and 96 give 9216 / 255 =
    // 36.
    auto m = [](int32_t a, int32_t b) { return a * b / 255; };
    // Adding 1 turns 255 into 256, the exact unit for the >> 8 in the accumulator functions, while
    // 0 stays 0 and contributes nothing.
    auto nz = [](int32_t v) { return v ? v + 1 : 0; };
    auto up = [](int32_t l) { return l ? l + 1 : 0; };
    const int32_t l0 = level[0], l1 = level[1], l2 = level[2], l3 = level[3];
    // The positions are fixed by top_factor and the template arguments in init_blend_table. With
    // l2 = 96, entry 8 is 97 and entry 0 is 160, so white over white gives 96 + 159 = 255. At
    // level 255 the bottom weight is forced to 0, as 256 - 255 would let a trace through.
    const int32_t f[20] = {
        l2 == 255 ? 0 : 256 - l2,
        l3 == 255 ? 0 : 256 - l3,
        up(l2),
        nz(m(255 - l2, l2)),
        nz(m(255 - l3, l2)),
        up(l3),
        nz(m(l3, 255 - l2)),
        nz(m(l3, 255 - l3)),
        up(l2),
        nz(m(l2, l2)),
        nz(m(l3, l2)),
        up(l3),
        nz(m(l2, l3)),
        nz(m(l3, l3)),
        up(l0),
        nz(m(l0, l0)),
        nz(m(l0, l1)),
        up(l1),
        nz(m(l0, l1)),
        nz(m(l1, l1)),
    };
    std::copy(std::begin(f), std::end(f), blend_factors);
}
