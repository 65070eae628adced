// The paste of a copied staff into a staff of a part: what belongs to the staff as a whole.

#include "midi/MidiInstrument.h"
#include "notation/LongChunkData.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"
#include "undo/StaffOperations.h"
#include "undo/SystemOperations.h"

void CStaff::PasteInto(CStaff* target, COperationTransaction& transaction, std::map<std::uint32_t, std::uint32_t>& map,
                       int systemIndex, std::int32_t offset)
{
    CSystemManager* targetGrid = target ? target->GetSystemManager() : nullptr;
    const CMeasure* firstMeasure = GetMeasure(0);
    const CSystem* model = firstMeasure ? firstMeasure->GetSystem() : nullptr;
    if (!targetGrid || !model)
        return;
    if (systemIndex < 0 || !target->GetMeasure(systemIndex)) {
        const int index = systemIndex < 0 ? targetGrid->GetSystemCount() : systemIndex;
        if (CSystem* made = targetGrid->InsertSystemWithUndo(transaction, index, true)) {
            transaction.Add(std::make_unique<COpSystemResize>(made, model->GetWidth()));
            for (int kind : {CSystem::kLineMargin, CSystem::kNameOffset, CSystem::kLeftIndent, CSystem::kRightIndent})
                made->SetParamWithUndo(transaction, kind, model->GetParam(kind));
            systemIndex = made->GetIndex();
        }
    }
    // A copied marker's measure is entry i of this staff; its place in the target is entry systemIndex + i.
    const CPasteMeasureFinder find = [this, target, systemIndex](const CMeasure* copied) -> CMeasure* {
        const int i = IndexOfMeasure(copied);
        return i < 0 ? nullptr : target->GetMeasure(systemIndex + i);
    };
    std::vector<CLongChunkData*> spanning;
    for (const auto& data : m_spanning)
        spanning.push_back(data.get());
    for (CLongChunkData* data : spanning)
        data->PasteCopy(target, transaction, map, find, offset);
    for (int voice = 0; voice < 4; ++voice) {
        const CMidiInstrument* source = FindInstrument(voice);
        if (!source)
            continue;
        // The program override is recorded; the channel settings follow the source directly.
        const auto program = static_cast<std::uint8_t>(source->GetStoredProgram());
        if (program != static_cast<std::uint8_t>(target->GetInstrument(voice)->GetStoredProgram()))
            transaction.Add(std::make_unique<COpStaffVoiceInstr>(target, voice, program));
        CMidiInstrument* into = target->GetInstrument(voice);
        into->SetChasedProgram(source->GetCurrentProgram() != source->GetProgram() ? source->GetCurrentProgram()
                                                                                  : CMidiInstrument::kFollowProgram);
        into->SetChannel(source->GetChannel());
        into->SetPort(source->GetPort());
        into->SetTransposition(source->GetStoredTransposition());
        into->SetLocked(source->IsLocked());
        into->SetPercussion(source->IsPercussion());
    }
    map[GetId()] = target->GetId();
}
