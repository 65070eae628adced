# The unity build: each library and program compiles its sources in batches, one compiler run per batch, so the
# headers (Qt, the standard library, GoogleTest) are parsed and their inline code generated once per batch rather
# than once per source. It cuts the cold build to a fraction; warm builds still go through ccache.
#
# The sources below compile alone: each defines a file-local name (in an unnamed namespace, static or constexpr)
# that another source of its library or test program defines too, which one batch would see twice. A new source
# whose file-local name clashes with one in its batch fails to compile: rename the name or add the source here.
# scripts/clang_check.py still parses every source alone, so a source that leans on its batch's includes fails CI.
# scripts/unity_clash_check.py parses a whole target as one batch, naming every clash whatever the batches hold.
set(parlivento_unity_alone
  console/ConsoleTrackRow.cpp
  console/InstrumentSettingsDialog.cpp
  console/MidiDeviceDialog.cpp
  console/StepRecWnd.cpp
  dialogs/associate/AssociateDlg.cpp
  dialogs/document/EMFSystemDlg.cpp
  dialogs/document/EMFSystemDlgApply.cpp
  dialogs/drums/DrumTrackCreateDialog.cpp
  dialogs/format/FormatScoreDlg.cpp
  dialogs/format/ScoreFormatCommands.cpp
  dialogs/pagesetup/DocumentPageSetupDialog.cpp
  dialogs/scan/ScanDlg.cpp
  dialogs/transpose/TransposeDialog.cpp
  editor/PaletteContents.cpp
  editor/PalettePictures.cpp
  editor/PaletteSet.cpp
  editor/Parlivento4ViewEditCommands.cpp
  editor/Parlivento4ViewInput.cpp
  editor/PrintFiles.cpp
  editor/ScoreEditorCommands.cpp
  editor/ScoreEditorControllers.cpp
  editor/ScoreEditorInsert.cpp
  editor/ScoreEditorNotes.cpp
  editor/ScoreEditorProperties.cpp
  editor/ScoreEditorRulers.cpp
  editor/transpose/TransposeEngine.cpp
  imageview/ImageDocCommands.cpp
  imageview/ImageViewTools.cpp
  midi/MidiEventCopy.cpp
  midi/MidiEventParams.cpp
  midi/MidiFileReader.cpp
  midi/ScoreLinkedEdits.cpp
  midi/ScoreRebuild.cpp
  midi/ScoreToMidiRender.cpp
  midi/StyleSwing.cpp
  midi/convert/MidiToScoreSession.cpp
  midi/convert/MidiTrackConversion.cpp
  midi/convert/MidiVoiceAssignment.cpp
  midiview/Midi2ScoreDialog.cpp
  midiview/MidiNewView.cpp
  midiview/MidiOverViewCommands.cpp
  midiview/MidiViewBase.cpp
  midiview/MidiViewBaseMouse.cpp
  midiview/MidiViewBasePaint.cpp
  midiview/MidiViewFrames.cpp
  notation/All8ChunkData.cpp
  notation/ArpeggioChunk.cpp
  notation/BeamChunk.cpp
  notation/BeamChunkData.cpp
  notation/BeamEdits.cpp
  notation/ClefChunk.cpp
  notation/DurationChunk.cpp
  notation/DynaSymbolChunk.cpp
  notation/GlissChunkData.cpp
  notation/HairpinChunk.cpp
  notation/JumpChunk.cpp
  notation/KeySignatureChunk.cpp
  notation/LongChunkData.cpp
  notation/RestChunk.cpp
  notation/SimpleMeasureChunk.cpp
  notation/TieEdits.cpp
  notation/TrillChunkData.cpp
  notation/VerticalEventChunk.cpp
  notation/VerticalEventLyrics.cpp
  playback/MidiInstrumentChannel.cpp
  playback/MidiPlayback.cpp
  playback/engine/MidiPortManager.cpp
  recogbuild/RecogBatch.cpp
  recognition/BarlineDetection.cpp
  recognition/BarlineKinds.cpp
  recognition/StaveEndMeasures.cpp
  recognition/StaveEndsOnLines.cpp
  recognition/Systems.cpp
  recognition/symbols/AccidentalScorers.cpp
  recognition/symbols/ArticulationProbes.cpp
  recognition/symbols/GraceNotes.cpp
  recognition/symbols/HeadSearch.cpp
  recognition/symbols/LocRectList.cpp
  recognition/symbols/MultiMeasureRests.cpp
  recognition/symbols/NoteHeads.cpp
  recognition/symbols/ProfileMeasures.cpp
  recognition/symbols/RestRecognizer.cpp
  recognition/symbols/SignProfiles.cpp
  recognition/symbols/StartTimeShapes.cpp
  recognition/symbols/SymbolStageDriver.cpp
  recognition/symbols/ZoneScanner.cpp
  recognition/symbols/ZoneStages.cpp
  render/EventColumnGrid.cpp
  render/GlyphTable.cpp
  render/PageStaffBand.cpp
  render/PageStaffEdits.cpp
  render/PageSystemEdits.cpp
  score/ChunkListManager.cpp
  score/EnfLegacyReader.cpp
  score/EnfLegacyRecordConversion.cpp
  score/GridEdits.cpp
  score/LoadedIndex.cpp
  score/Measure.cpp
  score/MeasureEdit.cpp
  score/MeasureEvents.cpp
  score/MeasureSelection.cpp
  score/MeasureTiming.cpp
  score/PageLayout.cpp
  score/Part.cpp
  score/PartEdits.cpp
  score/PartSelection.cpp
  score/RecognisedPartCleanup.cpp
  score/Score.cpp
  score/ScoreValueEdits.cpp
  score/Staff.cpp
  score/System.cpp
  score/SystemPaste.cpp
  shell/AppCommands.cpp
  shell/DocumentSave.cpp
  shell/MainFrame.cpp
  shell/PVStatusBar.cpp
  shell/Parlivento4App.cpp
  shell/ProgressDlg.cpp
  shell/RecognitionDlg.cpp
  shell/ScanCommands.cpp
  tests/midi/MidiByteBufferTest.cpp
  tests/midi/MidiEventTest.cpp
  tests/midi/MidiFileTest.cpp
  tests/midi/MidiParamTest.cpp
  tests/midi/ScoreTwinBuildTest.cpp
  tests/notation/ChangeLineTest.cpp
  tests/notation/ChordTest.cpp
  tests/notation/ColumnGridTest.cpp
  tests/notation/GlissandoTest.cpp
  tests/notation/SelectionDragTest.cpp
  tests/notation/SpanMarkersTest.cpp
  tests/recognition/BarlineTest.cpp
  tests/recognition/LocalizersTest.cpp
  tests/recognition/LongRunsTest.cpp
  tests/recognition/MultiMeasureRestsTest.cpp
  tests/recognition/PageMaskTest.cpp
  tests/recognition/RecognitionTestSupport.cpp
  tests/recognition/StartSignsTest.cpp
  tests/recognition/StaveBracesTest.cpp
  tests/recognition/StavesOnPagesTest.cpp
  tests/recognition/StemEndsTest.cpp
  tests/recognition/StemRunSearchTest.cpp
  tests/recognition/SystemsTest.cpp
  tests/score/EnfLegacyImporterTest.cpp
  tests/score/GridPasteTest.cpp
  tests/score/MeasureTest.cpp
  tests/score/PageImageTest.cpp
  tests/score/PageLayoutLibraryTest.cpp
  tests/score/ScoreFileTest.cpp
  tests/score/ScoreLoadTest.cpp
  tests/score/ScoreOperationsTest.cpp
  tests/score/SystemManagerTest.cpp
  undo/ArcOperations.cpp
)

# Source properties belong to the folder that defines the target, so they are set in every folder of the build.
function(parlivento_unity_folders dir out)
  set(folders "${dir}")
  get_property(children DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    parlivento_unity_folders("${child}" below)
    list(APPEND folders ${below})
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

list(TRANSFORM parlivento_unity_alone PREPEND "${CMAKE_SOURCE_DIR}/")
parlivento_unity_folders("${CMAKE_SOURCE_DIR}" parlivento_folders)
set_source_files_properties(${parlivento_unity_alone} DIRECTORY ${parlivento_folders}
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
