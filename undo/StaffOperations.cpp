/*
 * Edits staves as undoable steps: inserting and removing them, and setting their connection flags,
 * names, template, voice programs, voice transpositions and key links. Where there is an old
 * value, the constructor reads it from the live staff, so an operation has to be built before the
 * change it describes. Execute resolves the recorded path again and returns false when that fails;
 * otherwise it applies the new value to the staff it finds. CreateInverse copies the address and
 * swaps old and new. Insertion and deletion are each other's inverse and hand the staff's id,
 * index, kind and settings back and forth.
 */
#include "undo/StaffOperations.h"

#include "midi/MidiInstrument.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/SystemManager.h"

COpStaffIns::COpStaffIns(CPart* part, int index, std::uint32_t staffId, std::int32_t ossiaKind)
    : m_staffId(staffId), m_index(index), m_ossiaKind(ossiaKind)
{
    SetPathFromPart(part);
}

bool COpStaffIns::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* part = Target<CPart>(CScorePath::kPart);
    // The id has to be free in the part, because the inverse deletion finds the staff by it. A
    // second Execute without a deletion in between therefore fails instead of adding another
    // staff.
    if (!part->GetSystemManager() || part->FindStaffById(m_staffId))
        return false;
    CStaff* staff = part->InsertStaff(m_index, m_staffId, m_ossiaKind);
    // Only the inverse of a deletion fills the settings. A first insertion leaves the staff as
    // InsertStaff made it.
    if (staff && m_settings) {
        staff->SetName(m_settings->name);
        staff->SetAbbreviation(m_settings->abbreviation);
        staff->SetTemplateIndex(m_settings->templateIndex);
        staff->SetConnectionFlags(m_settings->connections);
    }
    return staff != nullptr;
}

std::unique_ptr<COperation> COpStaffIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpStaffDel>(new COpStaffDel());
    CopyAddressTo(*inverse);
    // The insertion is addressed by its part alone, so the staff's id has to be written into the
    // path for the deletion to find the staff.
    inverse->SetPathId(CScorePath::kStaff, m_staffId);
    inverse->m_index = m_index;
    inverse->m_ossiaKind = m_ossiaKind;
    if (m_settings)
        inverse->m_settings = *m_settings;
    return inverse;
}

// Names, template and flags are copied while the staff still exists. Once Execute has removed it,
// the inverse has only these members to rebuild it from.
COpStaffDel::COpStaffDel(CStaff* staff)
    : m_index(staff->GetIndex()),
      m_ossiaKind(staff->GetOssiaKind()),
      m_settings{staff->CopyName(), staff->CopyAbbreviation(), staff->GetTemplateIndex(), staff->GetConnectionFlags()}
{
    SetPathFromStaff(staff);
}

bool COpStaffDel::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* staff = Target<CStaff>(CScorePath::kStaff);
    CSystemManager* manager = staff->GetSystemManager();
    // A staff without a system manager cannot be removed and makes the operation fail; otherwise
    // the result of RemoveStaff decides.
    return manager && manager->RemoveStaff(staff);
}

std::unique_ptr<COperation> COpStaffDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpStaffIns>(new COpStaffIns());
    CopyAddressTo(*inverse);
    // The staff does not exist when the insertion runs, so its id leaves the path and travels in
    // m_staffId. With staff id 42 the inverse gets 0 in the path and 42 in m_staffId, and its own
    // inverse writes 42 back into the path. The id is read from this operation's path, which the
    // clearing does not touch.
    inverse->SetPathId(CScorePath::kStaff, 0);
    inverse->m_staffId = GetPath().ids[CScorePath::kStaff];
    inverse->m_index = m_index;
    inverse->m_ossiaKind = m_ossiaKind;
    inverse->m_settings = m_settings;
    return inverse;
}

COpStaffBracketing::COpStaffBracketing(CStaff* staff, std::uint32_t flags)
    : m_old(staff->GetConnectionFlags()), m_new(flags)
{
    SetPathFromStaff(staff);
}

bool COpStaffBracketing::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CStaff>(CScorePath::kStaff)->SetConnectionFlags(m_new);
    return true;
}

std::unique_ptr<COperation> COpStaffBracketing::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpStaffBracketing>(new COpStaffBracketing());
    CopyAddressTo(*inverse);
    // Going from flags 1 to 5 gives an inverse with old 5 and new 1, and the inverse of that
    // equals the first operation again, which is what redo needs.
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

COpStaffNameAbbr::COpStaffNameAbbr(CStaff* staff, std::string name, std::string abbreviation)
    : m_oldName(staff->CopyName()), m_oldAbbreviation(staff->CopyAbbreviation()), m_newName(std::move(name)),
      m_newAbbreviation(std::move(abbreviation))
{
    SetPathFromStaff(staff);
}

bool COpStaffNameAbbr::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* staff = Target<CStaff>(CScorePath::kStaff);
    // Both strings are written each time, so a caller that changes just the name has to pass the
    // current abbreviation along with it.
    staff->SetName(m_newName);
    staff->SetAbbreviation(m_newAbbreviation);
    return true;
}

std::unique_ptr<COperation> COpStaffNameAbbr::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpStaffNameAbbr>(new COpStaffNameAbbr());
    CopyAddressTo(*inverse);
    inverse->m_oldName = m_newName;
    inverse->m_oldAbbreviation = m_newAbbreviation;
    inverse->m_newName = m_oldName;
    inverse->m_newAbbreviation = m_oldAbbreviation;
    return inverse;
}

COpStaffTemplate::COpStaffTemplate(CStaff* staff, std::int32_t templateIndex)
    : m_old(staff->GetTemplateIndex()), m_new(templateIndex)
{
    SetPathFromStaff(staff);
}

bool COpStaffTemplate::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CStaff>(CScorePath::kStaff)->SetTemplateIndex(m_new);
    return true;
}

std::unique_ptr<COperation> COpStaffTemplate::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpStaffTemplate>(new COpStaffTemplate());
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

COpStaffVoiceInstr::COpStaffVoiceInstr(CStaff* staff, int voice, std::uint8_t program) : m_voice(voice), m_new(program)
{
    const CMidiInstrument* instrument = staff->FindInstrument(voice);
    // An override of 40 is kept as 40. Without an instrument or an override the old value is
    // kFollowProgram, so that undoing takes the override away again instead of fixing a program
    // number on the voice.
    m_old = instrument && instrument->HasProgramOverride() ? static_cast<std::uint8_t>(instrument->GetProgram())
                                                            : static_cast<std::uint8_t>(CMidiInstrument::kFollowProgram);
    SetPathFromStaff(staff);
}

bool COpStaffVoiceInstr::Execute()
{
    // Voices run from 0 to 3. The range is tested here, so an operation made for voice 4 can exist
    // but fails without touching the staff.
    if (!EnsureResolved() || m_voice < 0 || m_voice > 3)
        return false;
    Target<CStaff>(CScorePath::kStaff)->SetVoiceProgram(m_voice, m_new);
    return true;
}

std::unique_ptr<COperation> COpStaffVoiceInstr::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpStaffVoiceInstr>(new COpStaffVoiceInstr());
    CopyAddressTo(*inverse);
    inverse->m_voice = m_voice;
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

COpStaffVoiceTransposition::COpStaffVoiceTransposition(CStaff* staff, int voice, std::int32_t transposition)
    : m_voice(voice), m_new(transposition)
{
    const CMidiInstrument* instrument = staff->FindInstrument(voice);
    // The stored value is read, which may itself be the marker for following the template. A voice
    // without an instrument counts as following too.
    m_old = instrument ? instrument->GetStoredTransposition() : CMidiInstrument::kFollowTransposition;
    SetPathFromStaff(staff);
}

bool COpStaffVoiceTransposition::Execute()
{
    if (!EnsureResolved() || m_voice < 0 || m_voice > 3)
        return false;
    // With no instrument for the voice nothing is written, but the operation still reports
    // success.
    if (CMidiInstrument* instrument = Target<CStaff>(CScorePath::kStaff)->GetInstrument(m_voice))
        instrument->SetTransposition(m_new);
    return true;
}

std::unique_ptr<COperation> COpStaffVoiceTransposition::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpStaffVoiceTransposition>(new COpStaffVoiceTransposition());
    CopyAddressTo(*inverse);
    inverse->m_voice = m_voice;
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

COpStaffRelinkKeys::COpStaffRelinkKeys(CStaff* staff)
{
    SetPathFromStaff(staff);
}

bool COpStaffRelinkKeys::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CStaff>(CScorePath::kStaff)->LinkKeySignatures();
    return true;
}

std::unique_ptr<COperation> COpStaffRelinkKeys::CreateInverse() const
{
    // There is no old or new value to swap, so the copied address is all the inverse needs.
    auto inverse = std::unique_ptr<COpStaffRelinkKeys>(new COpStaffRelinkKeys());
    CopyAddressTo(*inverse);
    return inverse;
}
