// Enumerations of the graphics layer that data files name, with the name
// tables that turn names into values and back.
#pragma once

#include "vix/reflect/EnumMap.h"

#include <cstdint>
#include <string>

namespace vix::lev2 {

enum EPrimitiveType : int32_t {
  EPRIM_NONE = 0,
  EPRIM_POINTS,
  EPRIM_LINES,
  EPRIM_LINESTRIP,
  EPRIM_LINELOOP,
  EPRIM_TRIANGLES,
  EPRIM_QUADS,
  EPRIM_TRIANGLESTRIP,
  EPRIM_TRIANGLEFAN,
  EPRIM_QUADSTRIP,
  EPRIM_MULTI,
  EPRIM_POINTSPRITES,
  EPRIM_END,
};

// In a format name each letter with the number behind it is one vertex field
// and its size in bytes: V position, N normal, B binormal, T texture
// coordinates, C colour, I bone indices, W bone weights.
enum EVtxStreamFormat : int32_t {
  EVTXSTREAMFMT_V16 = 0,
  EVTXSTREAMFMT_V4T4,
  EVTXSTREAMFMT_V4C4,
  EVTXSTREAMFMT_V4T4C4,
  EVTXSTREAMFMT_V12C4T8,
  EVTXSTREAMFMT_V12N6I1T4,
  EVTXSTREAMFMT_V12N6C2T4,
  EVTXSTREAMFMT_V16T16C16,
  EVTXSTREAMFMT_V12I4N12T8,
  EVTXSTREAMFMT_V12C4N6I2T8,
  EVTXSTREAMFMT_V6I2C4N3T2,
  EVTXSTREAMFMT_V12I4N6W4T4,
  EVTXSTREAMFMT_V12N12T8I4W4,
  EVTXSTREAMFMT_V12N12B12T8,
  EVTXSTREAMFMT_V12N12B12T8C4,
  EVTXSTREAMFMT_V12N12B12T8I4W4,
  EVTXSTREAMFMT_MODELERRIGID,
  EVTXSTREAMFMT_XP_VCNT,
  EVTXSTREAMFMT_XP_VCNTI,
  EVTXSTREAMFMT_END,
};

enum EBlending : int32_t {
  EBLENDING_OFF = 0,
  EBLENDING_ALPHA,
  EBLENDING_DSTALPHA,
  EBLENDING_ADDITIVE,
  EBLENDING_ALPHA_ADDITIVE,
  EBLENDING_SUBTRACTIVE,
  EBLENDING_ALPHA_SUBTRACTIVE,
  EBLENDING_MODULATE,
  EBLENDING_END, // the lookup's answer for an unknown name
};

// The four texture slots of a material; the end value is the slot count.
enum ETextureDest : int32_t {
  ETEXDEST_AMBIENT = 0,
  ETEXDEST_DIFFUSE,
  ETEXDEST_SPECULAR,
  ETEXDEST_BUMP,
  ETEXDEST_END,
};

// Pixel formats of render buffers (3 and 5 exist as values but no back end
// accepts them).
enum EBufferFormat : int32_t {
  EBUFFMT_RGBA32 = 0,  // 8-bit ARGB
  EBUFFMT_RGBA64 = 1,  // 16-bit float RGBA
  EBUFFMT_RGBA128 = 2, // 32-bit float RGBA
  EBUFFMT_F16 = 4,     // one 16-bit float channel
  EBUFFMT_F32 = 6,     // one 32-bit float channel
};

// ETGTTYPE_MRT0 + i marks the i-th buffer of a render-target group; window
// buffers are of type ETGTTYPE_MRT0.
enum ETargetType : int32_t {
  ETGTTYPE_MRT0 = 0,
  ETGTTYPE_MRT1,
  ETGTTYPE_MRT2,
  ETGTTYPE_MRT3,
};

// Chooses the technique of the user-interface material.
enum EUIColorMode : int32_t {
  EUICOLOR_MOD = 0,    // modulation colour only
  EUICOLOR_VTX = 1,    // vertex colour
  EUICOLOR_MODVTX = 2, // vertex colour times modulation colour
};

// The name tables: the names in value order, then an empty string.
const std::string* VtxStreamFormatNames();
const std::string* PrimitiveTypeNames();
const std::string* BlendingNames();
const std::string* TextureDestNames();

// The index of the last entry of a name table equal to the name, or the end
// value when none is.
int LastMatch(const std::string* table, const char* name, int endvalue);

// Name to value: the index of the last equal name, or the end value when no
// name matches (19, 12, 8).
EVtxStreamFormat PropTypeString2EVtxStreamFormat(const char* name);
EPrimitiveType PropTypeString2EPrimitiveType(const char* name);
EBlending PropTypeString2EBlending(const char* name);

// Value to name, for the reflected properties of these types.
const reflect::EnumMapEntry* VtxStreamFormatEnumMap();
const reflect::EnumMapEntry* PrimitiveTypeEnumMap();
const reflect::EnumMapEntry* BlendingEnumMap();

} // namespace vix::lev2

VIX_REFLECT_ENUM_TABLE(vix::lev2::EVtxStreamFormat, vix::lev2::VtxStreamFormatEnumMap());
VIX_REFLECT_ENUM_TABLE(vix::lev2::EPrimitiveType, vix::lev2::PrimitiveTypeEnumMap());
VIX_REFLECT_ENUM_TABLE(vix::lev2::EBlending, vix::lev2::BlendingEnumMap());
