#pragma once

// A MIDI-only document read from a small standard MIDI file written by the test, an overview of it at a fixed
// client size, and pictures of what the view paints.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QPainter>

#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midiview/MidiMeasureRect.h"
#include "midiview/MidiOverView.h"
#include "midiview/MidiRect.h"
#include "platform/Controls.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/SmallMidiFile.h"
#include "tests/support/TestFolders.h"

namespace midiviewtest {

// The file most tests read: division 120, two instrument tracks (track 1 on channel 0, track 2 on channel 1).
inline testsupport::SmallMidiFile TwoTrackFile()
{
    testsupport::SmallMidiFile file(120);
    file.AddTrack("Scale", 0, 0);
    file.AddTrack("Bass", 1, 32);
    return file;
}

class CViewDocument {
public:
    CViewDocument(const testsupport::SmallMidiFile& file, const std::string& name)
    {
        const std::filesystem::path folder = testsupport::FreshOutputFolder("midiview-" + name);
        const std::filesystem::path path = folder / (name + ".mid");
        const std::vector<std::uint8_t> bytes = file.Bytes();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        document.CreateTransaction();
        loaded = OpenMidiFileForDocument(document, path.string());
    }
    // A document read from a file of the test data.
    explicit CViewDocument(const std::filesystem::path& path)
    {
        document.CreateTransaction();
        loaded = OpenMidiFileForDocument(document, path.string());
    }

    CMidi* Midi() const { return document.GetMidi(); }
    CMidiPart* Part(int index = 0) const { return Midi()->GetPart(index); }

    CParlivento4Doc document;
    bool loaded = false;
};

// An overview of the document's first part, shown at `size` so that its client area is known.
inline std::unique_ptr<CMidiOverView> MakeView(CViewDocument& doc, QSize size = QSize(800, 400))
{
    auto view = std::make_unique<CMidiOverView>(&doc.document);
    view->resize(size);
    view->show();
    view->OnInitialUpdate();
    AttachMidiView(*view, nullptr, nullptr);
    return view;
}

// What the view paints into a client area of `size`.
inline QImage Picture(CMidiViewBase& view, QSize size = QSize(800, 400))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    view.Paint(painter, size);
    return image;
}

// The note bars of a cell in cell order, without the marks of its other events.
inline std::vector<CMidiRect*> NoteBars(const CMidiMeasureRect& cell)
{
    std::vector<CMidiRect*> bars;
    for (const auto& item : cell.GetItems())
        if (item->GetEvent() && item->GetEvent()->HasDuration())
            bars.push_back(item.get());
    return bars;
}

// The control of type T with id `id` in the dialog, or null.
template <class T>
T* Control(QDialog& dialog, int id)
{
    return qobject_cast<T*>(platform::FindControl(&dialog, id));
}

}  // namespace midiviewtest
