// The court (2_1) played through: the crate over the key card, broken by
// blows; the brute that blows knock back; the healing spring; the jump posed
// by its flight.
#pragma once

namespace playthrough {

// The court's own steps, before its collectibles and enemies; false when the
// walk could not go on.
bool PlayTheCourt(double levelStart);

} // namespace playthrough
