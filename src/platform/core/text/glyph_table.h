// The overlay's characters a kit keeps once drawn: a fixed table by character, with open
// addressing. Any text may be printed, so the table starts over when three quarters full rather
// than grow.
#pragma once

#include <cstddef>

constexpr int kGlyphSlots = 1024;

// Glyph is the kit's own record; it has a `char32_t codepoint`, 0 in a free slot.
template <typename Glyph>
struct GlyphTable {
  Glyph slots[kGlyphSlots];
  int count;  // slots in use
};

// Empties the table.
template <typename Glyph>
void ForgetKeptGlyphs(GlyphTable<Glyph>& table) {
  for (Glyph& glyph : table.slots)
    glyph = Glyph{};
  table.count = 0;
}

// The glyph kept for a character (never 0), made by make(codepoint) the first time it is asked for.
template <typename Glyph, typename Make>
const Glyph& FindKeptGlyph(GlyphTable<Glyph>& table, char32_t codepoint, Make make) {
  std::size_t slot = (codepoint * 2654435761u) % kGlyphSlots;
  while (table.slots[slot].codepoint != 0 && table.slots[slot].codepoint != codepoint)
    slot = (slot + 1) % kGlyphSlots;
  Glyph& glyph = table.slots[slot];
  if (glyph.codepoint == codepoint) return glyph;
  if (table.count >= kGlyphSlots * 3 / 4) {
    ForgetKeptGlyphs(table);
    return FindKeptGlyph(table, codepoint, make);
  }
  glyph = make(codepoint);
  table.count++;
  return glyph;
}
