#pragma once
// One .wav file open in the wave editor, edited in place ("destructive editing"): its header,
// overview, selection, cursor, flags and wave info, and undo list. Every operation works in
// blocks of 131072 bytes with progress and Cancel, reports through the Prompter, and either
// finishes or leaves the file as it was: the bytes it will remove or overwrite are written to its
// undo file and flushed to the disk, and the room it needs is reserved, before the first byte of
// the file changes; a failed write or Cancel puts back what was done before the operation says so.
// A window shows a document and calls its operations; the document never knows a window.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/Prompter.h"
#include "sampler/WaveInfoFile.h"
#include "waveeditor/SampleTransform.h"
#include "waveeditor/WaveBlockWork.h"
#include "waveeditor/WaveCopyBuffer.h"
#include "waveeditor/WaveFileIo.h"
#include "waveeditor/WaveFlags.h"
#include "waveeditor/WaveOutcome.h"
#include "waveeditor/WaveOverview.h"
#include "waveeditor/WaveProgress.h"
#include "waveeditor/WaveSampleMath.h"
#include "waveeditor/WaveTempFolder.h"
#include "waveeditor/WaveUndo.h"

namespace davuvi {

// What a document works with; owned by the program (or a test) and shared by all documents.
struct WaveEditorServices {
  WaveFileSystem& files;
  WaveTempFolder& temp;
  Prompter& prompter;
  WaveProgress& progress;
};

// Where the floating copy buffer sits before it is mixed into the file: its first frame's file
// offset, its stretched length and its volume per channel (percent added, as Volume).
struct MixPlacement {
  std::uint32_t offset = 44;
  std::uint32_t frames = 0;  // 0: the buffer's own length
  std::int32_t volumePercent[2] = {0, 0};
};

// The bytes per minute of a new file per channel: 44100 frames x 60 seconds x 2 bytes.
inline constexpr std::uint32_t kBytesPerMinutePerChannel = 5292000;

class WaveDocument {
 public:
  // Opens path for editing with the open checks and their warnings; nothing when it is refused
  // (the reason was shown). window: the character that names this editor's undo files. With
  // WaveOpenMode::Read the file is only looked at (its info shown); every change then fails.
  static std::unique_ptr<WaveDocument> Open(const std::filesystem::path& path,
                                            WaveEditorServices services, char window = 'a',
                                            WaveOpenMode mode = WaveOpenMode::ReadWrite);
  // Writes a new silent file of channels x minutes x 5292000 bytes and its default .fvi, and opens
  // it.
  static std::unique_ptr<WaveDocument> Create(const std::filesystem::path& path, int minutes,
                                              bool stereo, WaveEditorServices services,
                                              char window = 'a');
  ~WaveDocument();
  WaveDocument(const WaveDocument&) = delete;
  WaveDocument& operator=(const WaveDocument&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // "Wave editor [name.wav]".
  std::string title() const;
  std::uint16_t channels() const { return channels_; }
  std::uint32_t frameBytes() const { return 2u * channels_; }
  std::uint32_t dataLength() const { return dataLength_; }
  std::uint32_t dataEnd() const { return 44 + dataLength_; }  // file offset after the last byte
  const WaveOverview& overview() const { return overview_; }

  // Selection and cursor are file offsets; they are kept inside the data and on whole frames.
  const WaveSelection& selection() const { return selection_; }
  void select(std::uint32_t start, std::uint32_t end);
  std::uint32_t cursor() const { return cursor_; }
  void setCursor(std::uint32_t offset);

  // The wave info as it would be written now: the flags, the ruler, the other fields of the
  // .fvi, the length identifier and the quick view of the current data.
  FviContents waveInfo() const;
  const WaveFlags& flags() const { return flags_; }
  FviContents& infoFields() { return info_; }  // type, key, ruler, comment ...

  // Flags-by-address: data address entered (counted from the first sample). Shows the correction
  // notice or the refusal; false when refused (the flag keeps its value).
  bool setFlagByAddress(FlagId id, std::int64_t address);
  // A flag placed with the mouse at a file offset; false when refused (the reason was shown).
  bool placeFlag(FlagKind kind, std::uint32_t offset);
  void clearFlag(FlagId id);

  // The operations. Each tells how it ended; its messages were shown.
  WaveOutcome copy(WaveCopyBuffer& buffer);
  WaveOutcome deleteSelection();
  WaveOutcome insert(WaveCopyBuffer& buffer);
  WaveOutcome mix(WaveCopyBuffer& buffer, const MixPlacement& placement);
  WaveOutcome changeVolume(std::int32_t percent);
  WaveOutcome changeVolume(const VolumeCurve& curve);
  WaveOutcome transform(SampleTransform& effect, bool delayReleaseArea);
  WaveOutcome undo();
  const WaveUndoList& undoList() const { return undo_; }

  // Writes the selection as a new .wav with its own .fvi (the flags inside the selection).
  WaveOutcome saveSelection(const std::filesystem::path& target);
  // Closes the file, renames the .wav and its .fvi together and opens it again under the new
  // name.
  WaveOutcome rename(const std::filesystem::path& target);

  // Whether the wave info differs from the .fvi on disk.
  bool waveInfoChanged() const;
  // Writes the .fvi; "Can't (over)write .fvi file" on failure.
  bool writeWaveInfo();
  // The window closes: asks whether to update a changed .fvi.
  void close();

 private:
  WaveDocument(const std::filesystem::path& path, WaveEditorServices services, char window);
  bool load();
  bool offerCanonicalCopy();
  WaveBlockWork blockWork(std::uint64_t total);
  // The three ways an operation changes the file. Each puts back what it did when it stops half
  // way, and says how it ended.
  StepResult removeBytes(WaveBlockWork& work, std::uint32_t offset, std::uint32_t length,
                         WaveFileIo& saveTo);
  StepResult insertBytes(WaveBlockWork& work, std::uint32_t offset, WaveFileIo& source,
                         std::uint32_t length);
  StepResult replaceBytes(WaveBlockWork& work, std::uint32_t offset, std::uint32_t length,
                          WaveFileIo& saveTo, const WaveBlockWork::BlockChange& change);
  // An operation that rewrites length bytes at offset through change, with its undo entry.
  WaveOutcome overwrite(const std::string& name, std::string_view status, std::uint32_t offset,
                        std::uint32_t length, const WaveBlockWork::BlockChange& change);
  Result<std::unique_ptr<WaveFileIo>> createFile(const std::filesystem::path& path);
  WaveUndoEntry newEntry(const std::string& name, WaveUndoKind kind, std::uint32_t offset,
                         std::uint32_t length) const;
  // Pushes an operation's undo entry when the operation finished, else removes its file; says
  // which.
  bool keepUndo(const StepResult& step, WaveUndoEntry entry);
  WaveOutcome ended(const StepResult& step);
  bool matchBufferChannels(WaveCopyBuffer& buffer);
  Status writeHeader(std::uint32_t dataLength);
  void setDataLength(std::uint32_t length);
  void report(const std::string& text);
  std::uint32_t alignOffset(std::uint64_t offset) const;

  std::filesystem::path path_;
  WaveEditorServices services_;
  WaveOpenMode mode_ = WaveOpenMode::ReadWrite;
  std::unique_ptr<WaveFileIo> file_;
  std::uint16_t channels_ = 0;
  std::uint32_t dataLength_ = 0;
  WaveOverview overview_;
  WaveSelection selection_;
  std::uint32_t cursor_ = 44;
  WaveFlags flags_;
  FviContents info_;
  std::optional<FviContents> savedInfo_;  // what the .fvi on disk holds, when it is current
  WaveUndoList undo_;
};

}  // namespace davuvi
