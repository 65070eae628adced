#pragma once

class CEnfRecordRegistry;

// Registers, by tag, every class of the score tree and of the notation objects that a file record can make.
// Each class is added here as it is built.
void RegisterScoreRecordKinds(CEnfRecordRegistry& registry);
