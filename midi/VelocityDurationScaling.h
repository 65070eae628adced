#pragma once

class CMidiPart;
class COperationTransaction;

// Scales the marked notes of a part (those whose state byte is set): every note's played length (its whole tie
// chain) by `lengthFactor`, its velocity by `velocityFactor`, each rounded to the nearest whole and kept at least
// 1 (velocities at most 127). Both factors 1 change nothing and record nothing. The changes are made on the MIDI
// side through `transaction`; for a part twinned with a score the caller rebuilds the score from the measures.
// Answers whether the step may be kept (false when a change failed; the caller then aborts it).
bool ScaleVelocitiesDurations(COperationTransaction& transaction, CMidiPart& part, double lengthFactor,
                              double velocityFactor);
