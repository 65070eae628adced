#pragma once

// Line-start clefs of a recognised score made to agree. A clef printed at the start of every line of a staff
// stays the clef of that staff until a clef change is printed; the small 8 under or over a treble or bass clef is
// what a noisy page loses first, or gains from a speck. So on a staff that prints no clef change inside its lines,
// and whose line-start clefs are all treble clefs or all bass clefs, with and without an 8, but not all alike, the line starts take the clef
// most of them show (when more than half show it). A staff with a clef change inside a line, or with clefs of two
// families at its line starts, is left as read.
//
// It runs on the score that the pages were merged into, before its finishing step (which removes the line-start
// clefs that repeat the clef in force).

class CScore;

// Answers the number of clefs changed.
int AgreeLineStartClefs(CScore& score);
