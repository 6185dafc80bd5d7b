/*
 * Turns vectors, matrices and transform nodes into text and back, with the calling thread held in
 * the "C" locale during each conversion. The ToString functions go through Format and the
 * FromString functions through Scan. The count from Scan is not checked, so values missing from
 * the text keep the defaults set beforehand.
 */
#include "vix/math/text.h"

#include "vix/math/proptypes.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace vix::mathtext {

locale_t CLocale() {
  // A function-local static is initialised once even when several threads arrive together, and the
  // locale is then kept for the whole run.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

namespace {

// Switches this thread to the "C" locale for the lifetime of the scope.
class CLocaleScope {
public:
  // uselocale affects only the calling thread and returns the earlier setting, which the
  // destructor puts back on every way out.
  CLocaleScope() : mPrevious(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(mPrevious); }
  // A copy would restore the old locale a second time, possibly too late.
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
  locale_t mPrevious;
};

} // namespace

void Format(FixedString<1024>& text, const char* format, ...) {
  char buffer[1024];
  {
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    // Longer output is cut to 1023 characters and still terminated.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
  }
  text.set(buffer);
}

int Scan(const char* text, const char* format, ...) {
  if (!text || !*text)
    return 0;
  // Under a locale with a decimal comma, "1.5" would otherwise stop after the 1.
  CLocaleScope scope;
  va_list args;
  va_start(args, format);
  int n = std::vsscanf(text, format, args);
  va_end(args);
  // Text of nothing but spaces makes vsscanf return EOF, which is negative; that is reported as no
  // conversions.
  return n < 0 ? 0 : n;
}

} // namespace vix::mathtext

namespace vix {

using mathtext::Format;
using mathtext::Scan;

void PropType<TVector2<float>>::ToString(const TVector2<float>& v, FixedString<1024>& text) {
  // %g keeps six significant digits, so 0.1234567 is written as 0.123457 and does not read back
  // exactly.
  Format(text, "%g %g", double(v.x), double(v.y));
}

TVector2<float> PropType<TVector2<float>>::FromString(const char* text) {
  // Zeroed first, so "3" alone reads as (3, 0).
  float c[2] = {};
  Scan(text, "%g %g", &c[0], &c[1]);
  return TVector2<float>(c[0], c[1]);
}

void PropType<TVector3<float>>::ToString(const TVector3<float>& v, FixedString<1024>& text) {
  Format(text, "%g %g %g", double(v.x), double(v.y), double(v.z));
}

TVector3<float> PropType<TVector3<float>>::FromString(const char* text) {
  float c[3] = {};
  Scan(text, "%g %g %g", &c[0], &c[1], &c[2]);
  return TVector3<float>(c[0], c[1], c[2]);
}

void PropType<TVector4<float>>::ToString(const TVector4<float>& v, FixedString<1024>& text) {
  Format(text, "%g %g %g %g", double(v.x), double(v.y), double(v.z), double(v.w));
}

TVector4<float> PropType<TVector4<float>>::FromString(const char* text) {
  float c[4] = {};
  Scan(text, "%g %g %g %g", &c[0], &c[1], &c[2], &c[3]);
  return TVector4<float>(c[0], c[1], c[2], c[3]);
}

void PropType<TMatrix4<float>>::ToString(const TMatrix4<float>& m, FixedString<1024>& text) {
  const float* e = m.GetArray();
  Format(text, "%g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g", double(e[0]), double(e[1]),
                double(e[2]), double(e[3]), double(e[4]), double(e[5]), double(e[6]), double(e[7]), double(e[8]),
                double(e[9]), double(e[10]), double(e[11]), double(e[12]), double(e[13]), double(e[14]),
                double(e[15]));
}

TMatrix4<float> PropType<TMatrix4<float>>::FromString(const char* text) {
  TMatrix4<float> m;
  float* e = m.GetArray();
  float c[16];
  // Starts from the values of a newly made matrix, so a short text replaces only the leading
  // cells.
  for (int i = 0; i < 16; i++)
    c[i] = e[i];
  Scan(text, "%g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6],
       &c[7], &c[8], &c[9], &c[10], &c[11], &c[12], &c[13], &c[14], &c[15]);
  for (int i = 0; i < 16; i++)
    e[i] = c[i];
  return m;
}

void PropType<TransformNode>::ToString(const TransformNode& node, FixedString<1024>& text) {
  // Only the node's own transform is written; its parent plays no part.
  const ITransform3D* xf = node.GetTransform();
  TVector3<float> p;
  TQuaternion<float> q;
  xf->GetPosition(p);
  xf->GetRotation(q);
  float s = xf->GetScale();
  Format(text, "(%g %g %g) (%g %g %g %g) (%g)", double(p.x), double(p.y), double(p.z),
                double(q.x), double(q.y), double(q.z), double(q.w), double(s));
}

void PropType<TransformNode>::FromString(const char* text, TransformNode& node) {
  TVector3<float> p;
  TQuaternion<float> q;
  float s = 1.0f;
  // The brackets must match too, and scanning stops at the first mismatch. "(1 2 3)" sets the
  // position and leaves q as constructed and s at 1.
  Scan(text, "(%g %g %g) (%g %g %g %g) (%g)", &p.x, &p.y, &p.z, &q.x, &q.y, &q.z, &q.w, &s);
  ITransform3D* xf = node.GetTransform();
  // All three are applied whatever was scanned, so missing parts overwrite the node's old values.
  xf->SetPosition(p);
  xf->SetRotation(q);
  xf->SetScale(s);
}

} // namespace vix
