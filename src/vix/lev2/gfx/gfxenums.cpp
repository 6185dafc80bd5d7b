/*
 * Translates enum values of the drawing code to and from their names. The name tables are the
 * single source: LastMatch searches them for the string-to-enum functions, which fall back to the
 * END value, and EnumMapOver turns three of them into value and name entries for reflection.
 * Texture destinations have only the plain table.
 */
#include "vix/lev2/gfx/gfxenums.h"

namespace vix::lev2 {

namespace {

// The position in a table is cast straight to the enum, so each name must stand at the index equal
// to its value. A name inserted in the middle shifts all later ones.
const std::string gVtxStreamFormatNames[] = {
    "EVTXSTREAMFMT_V16",           "EVTXSTREAMFMT_V4T4",
    "EVTXSTREAMFMT_V4C4",          "EVTXSTREAMFMT_V4T4C4",
    "EVTXSTREAMFMT_V12C4T8",       "EVTXSTREAMFMT_V12N6I1T4",
    "EVTXSTREAMFMT_V12N6C2T4",     "EVTXSTREAMFMT_V16T16C16",
    "EVTXSTREAMFMT_V12I4N12T8",    "EVTXSTREAMFMT_V12C4N6I2T8",
    "EVTXSTREAMFMT_V6I2C4N3T2",    "EVTXSTREAMFMT_V12I4N6W4T4",
    "EVTXSTREAMFMT_V12N12T8I4W4",  "EVTXSTREAMFMT_V12N12B12T8",
    "EVTXSTREAMFMT_V12N12B12T8C4", "EVTXSTREAMFMT_V12N12B12T8I4W4",
    "EVTXSTREAMFMT_MODELERRIGID",  "EVTXSTREAMFMT_XP_VCNT",
    "EVTXSTREAMFMT_XP_VCNTI",      "EVTXSTREAMFMT_END",
    ""};

const std::string gPrimitiveTypeNames[] = {
    "EPRIM_NONE",         "EPRIM_POINTS",        "EPRIM_LINES",     "EPRIM_LINESTRIP",
    "EPRIM_LINELOOP",     "EPRIM_TRIANGLES",     "EPRIM_QUADS",     "EPRIM_TRIANGLESTRIP",
    "EPRIM_TRIANGLEFAN",  "EPRIM_QUADSTRIP",     "EPRIM_MULTI",     "EPRIM_POINTSPRITES",
    "EPRIM_END",          ""};

const std::string gBlendingNames[] = {
    "EBLENDING_OFF",          "EBLENDING_ALPHA",       "EBLENDING_DSTALPHA",
    "EBLENDING_ADDITIVE",     "EBLENDING_ALPHA_ADDITIVE", "EBLENDING_SUBTRACTIVE",
    "EBLENDING_ALPHA_SUBTRACTIVE", "EBLENDING_MODULATE", ""};

const std::string gTextureDestNames[] = {"ETEXDEST_AMBIENT", "ETEXDEST_DIFFUSE",
                                         "ETEXDEST_SPECULAR", "ETEXDEST_BUMP", "ETEXDEST_END",
                                         ""};

} // namespace

// Runs on to the first empty entry without stopping at a hit, so the last of several equal names
// wins. The match is exact: EPRIM_LINES gives 2 in the primitive table, while LINES gives
// endvalue. A null name also gives endvalue; it is tested first because a std::string must not be
// compared with a null pointer.
int LastMatch(const std::string* table, const char* name, int endvalue) {
  int found = endvalue;
  for (int i = 0; !table[i].empty(); ++i)
    if (name != nullptr && table[i] == name)
      found = i;
  return found;
}

const std::string* VtxStreamFormatNames() { return gVtxStreamFormatNames; }
const std::string* PrimitiveTypeNames() { return gPrimitiveTypeNames; }
const std::string* BlendingNames() { return gBlendingNames; }
const std::string* TextureDestNames() { return gTextureDestNames; }

EVtxStreamFormat PropTypeString2EVtxStreamFormat(const char* name) {
  return EVtxStreamFormat(LastMatch(gVtxStreamFormatNames, name, EVTXSTREAMFMT_END));
}
EPrimitiveType PropTypeString2EPrimitiveType(const char* name) {
  return EPrimitiveType(LastMatch(gPrimitiveTypeNames, name, EPRIM_END));
}
EBlending PropTypeString2EBlending(const char* name) {
  return EBlending(LastMatch(gBlendingNames, name, EBLENDING_END));
}

namespace {

// Value-to-name entries over a name table (the table outlives them: both are
// built during static initialisation, the table first).
template <int N> struct EnumMapOver {
  // N may not exceed the number of names in the table. The entries keep pointers to the table's
  // characters, not copies.
  explicit EnumMapOver(const std::string* names) {
    for (int i = 0; i < N; ++i)
      entries[i] = {i, names[i].c_str()};
    // The extra slot closes the list with a null name.
    entries[N] = {0, nullptr};
  }
  reflect::EnumMapEntry entries[N + 1];
};

const EnumMapOver<EVTXSTREAMFMT_END + 1> gVtxStreamFormatMap(gVtxStreamFormatNames);
const EnumMapOver<EPRIM_END + 1> gPrimitiveTypeMap(gPrimitiveTypeNames);
// No + 1 here: unlike the two tables above, the blending table has no name for its END value.
const EnumMapOver<EBLENDING_END> gBlendingMap(gBlendingNames);

} // namespace

const reflect::EnumMapEntry* VtxStreamFormatEnumMap() { return gVtxStreamFormatMap.entries; }
const reflect::EnumMapEntry* PrimitiveTypeEnumMap() { return gPrimitiveTypeMap.entries; }
const reflect::EnumMapEntry* BlendingEnumMap() { return gBlendingMap.entries; }

} // namespace vix::lev2
