/*
 * Opens, creates, checks and describes one wave file for the editor, and does the file-level work
 * that is not an edit: saving the selection as a new file and renaming. load reads the header,
 * refuses the file or offers a canonical copy, clamps the .fvi flags to the data, then builds the
 * overview in progress-reported chunks; Open and Create both end in it. The flags, selection and
 * cursor are file offsets that alignOffset keeps on whole frames inside the data. waveInfo merges
 * them with the .fvi fields and the overview into what writeWaveInfo and close would save.
 */
#include "waveeditor/WaveDocument.h"

#include <algorithm>
#include <system_error>

#include "sampler/WavFormat.h"
#include "sampler/WaveEditorOpenCheck.h"
#include "waveeditor/CanonicalWavCopy.h"

namespace davuvi {

namespace {

// Header plus data stays within 0x7FFFFFFF, so every file offset fits the int32 flags and
// lengthId.
constexpr std::uint32_t kLargestDataLength = 0x7FFFFFFF - kWavHeaderSize;

WaveFlags FlagsOf(const FviContents& info) {
  WaveFlags flags;
  flags.anchor = info.anchor;
  flags.loopStart = info.loopStart;
  flags.loopEnd = info.loopEnd;
  flags.marks = info.marks;
  return flags;
}

}  // namespace

WaveDocument::WaveDocument(const std::filesystem::path& path, WaveEditorServices services,
                           char window)
    : path_(path), services_(services), undo_(services.temp.path(), window) {}

WaveDocument::~WaveDocument() = default;

std::unique_ptr<WaveDocument> WaveDocument::Open(const std::filesystem::path& path,
                                                 WaveEditorServices services, char window,
                                                 WaveOpenMode mode) {
  std::unique_ptr<WaveDocument> document(new WaveDocument(path, services, window));
  // Any mode except Read, Create included, opens the existing file for read and write.
  document->mode_ = mode == WaveOpenMode::Read ? WaveOpenMode::Read : WaveOpenMode::ReadWrite;
  if (!document->load()) return nullptr;
  return document;
}

void WaveDocument::report(const std::string& text) {
  services_.prompter.showMessage(text, kWaveEditorCaption, Icon::Exclamation);
}

bool WaveDocument::load() {
  auto opened = services_.files.open(path_, mode_);
  if (!opened) {
    report("Can't open " + path_.string() +
           (mode_ == WaveOpenMode::Read ? "" : "\nIn read/write mode. Check write protection !"));
    return false;
  }
  file_ = std::move(*opened);
  // A file shorter than the header gives a short head, which the checks below receive as it is.
  std::vector<std::uint8_t> head(std::min<std::uint64_t>(file_->size(), kWavHeaderSize));
  if (Status read = file_->readAt(0, head); !read) {
    report("Can't open " + path_.string() + "\n\n" + read.error());
    return false;
  }
  // A file with other chunks before its data goes no further here; the user may instead get a copy
  // with a plain header.
  if (HasChunksBeforeData(head)) return offerCanonicalCopy();
  const WaveEditorOpenCheck check = CheckWaveForEditor(head, file_->size());
  if (!check.ok) {
    report(check.error);
    return false;
  }
  const WavLayout layout = InspectWav(head, file_->size());
  if (layout.problem != WavProblem::None || check.dataLength > kLargestDataLength) {
    report("No 16 bit wave file !");
    return false;
  }
  for (const std::string& warning : check.warnings) report(warning);
  channels_ = check.channels;
  dataLength_ = check.dataLength;

  // The wave info: a current .fvi as it is; a stale one keeps its fields and the flags that
  // still lie inside the data, and is written again on closing.
  savedInfo_.reset();
  info_ = FviContents{};
  // A stale .fvi fills info_ but leaves savedInfo_ empty, so waveInfoChanged is true and close
  // offers to rewrite the .fvi.
  if (auto fvi = ReadFviFile(FviPathFor(path_))) {
    info_ = *fvi;
    if (FviIsCurrent(*fvi, dataLength_)) savedInfo_ = *fvi;
  }
  flags_ = FlagsOf(info_);
  // Flags outside [header end, dataEnd] are cleared, so a stale .fvi keeps only the flags that
  // still lie inside the data.
  ForEachFlag(flags_, [&](std::int32_t& flag) {
    if (flag != kFlagNotSet && (flag < static_cast<std::int32_t>(kWavHeaderSize) ||
                                flag > static_cast<std::int32_t>(dataEnd())))
      flag = kFlagNotSet;
  });
  selection_ = {};
  cursor_ = kWavHeaderSize;

  // The overview, read in whole groups a little under a block each.
  overview_.reset(channels_, dataLength_);
  services_.progress.begin(" Creating fast view image");
  // The chunk is the largest multiple of the 600 x channels byte group that is not above
  // kWaveBlockBytes (multiples of 1200 bytes for stereo), so each refresh covers whole groups. A
  // Cancel here refuses the open without a message.
  const std::uint32_t chunk = kWaveBlockBytes - kWaveBlockBytes % (600u * channels_);
  for (std::uint32_t done = 0; done < dataLength_;) {
    const std::uint32_t size = std::min(chunk, dataLength_ - done);
    if (Status read = overview_.refresh(*file_, done, done + size); !read) {
      services_.progress.end();
      report("Can't open " + path_.string() + "\n\n" + read.error());
      return false;
    }
    done += size;
    if (!services_.progress.advance(done, dataLength_)) {
      services_.progress.end();
      return false;
    }
  }
  services_.progress.end();
  return true;
}

bool WaveDocument::offerCanonicalCopy() {
  const WavChunks chunks = FindWavChunks(*file_);
  if (!chunks.found) {
    report("No 16 bit wave file !");
    return false;
  }
  // The format's refusals are the same as for a plain file.
  const auto header = EncodeWavHeader(chunks.format);
  const WaveEditorOpenCheck check = CheckWaveForEditor(header, kWavHeaderSize + chunks.dataLength);
  // formatTag 1 is PCM; any other tag gets the not-16-bit message even when the header check
  // passed.
  if (!check.ok || chunks.format.formatTag != 1) {
    report(check.ok ? "No 16 bit wave file !" : check.error);
    return false;
  }
  const std::filesystem::path copy = CanonicalCopyPath(path_);
  const Answer answer = services_.prompter.ask(
      "The sample data of " + path_.filename().string() +
          " does not start at byte 44:\nother chunks come before it.\n\n"
          "Write a copy with the plain 44-byte header as\n" +
          copy.filename().string() + "\nand open that one ?\nThe original file is kept.",
      kWaveEditorCaption, Buttons::YesNo, Icon::Question);
  // The original is closed before the copy is written from it, whichever answer came back.
  file_.reset();
  if (answer != Answer::Yes) return false;
  if (Status written = WriteCanonicalWavCopy(services_.files, path_, copy); !written) {
    report("Can't create file.\n\n" + written.error());
    return false;
  }
  path_ = copy;
  // load runs again on the copy, with all its checks and the overview.
  return load();
}

std::unique_ptr<WaveDocument> WaveDocument::Create(const std::filesystem::path& path, int minutes,
                                                   bool stereo, WaveEditorServices services,
                                                   char window) {
  const std::uint16_t channels = stereo ? 2 : 1;
  // For example, stereo and 3 minutes give 2 x 5292000 x 3 = 31752000 data bytes. Negative minutes
  // give 0 here and are refused on the next line.
  const std::uint64_t length = std::uint64_t{channels} * kBytesPerMinutePerChannel *
                               static_cast<std::uint64_t>(std::max(minutes, 0));
  const auto cannot = [&] {
    services.prompter.showMessage("Can't create file.", kWaveEditorCaption, Icon::Error);
    return nullptr;
  };
  if (minutes < 0 || length > kLargestDataLength) return cannot();
  auto opened = services.files.open(path, WaveOpenMode::Create);
  if (!opened) return cannot();
  WaveFileIo& file = **opened;
  const auto header = EncodeWavHeader(MakeWavHeader(channels, static_cast<std::uint32_t>(length)));
  // Closes and deletes the partial file, so a failed or cancelled creation leaves no .wav behind.
  const auto abandon = [&] {
    opened->reset();
    std::error_code error;
    std::filesystem::remove(path, error);
  };
  // The whole size is reserved before the header and the zeros are written, so a lack of room
  // fails before any data goes in.
  if (!file.reserve(kWavHeaderSize + length) || !file.writeAt(0, header)) {
    abandon();
    return cannot();
  }
  services.progress.begin(" Creating wave file ...");
  const std::vector<std::uint8_t> zeros(kWaveBlockBytes, 0);
  for (std::uint64_t done = 0; done < length;) {
    const std::uint64_t size = std::min<std::uint64_t>(kWaveBlockBytes, length - done);
    if (!file.writeAt(kWavHeaderSize + done, {zeros.data(), size})) {
      services.progress.end();
      abandon();
      return cannot();
    }
    done += size;
    // Cancel deletes the file without a message, unlike a failure.
    if (!services.progress.advance(done, length)) {
      services.progress.end();
      abandon();
      return nullptr;
    }
  }
  services.progress.end();
  FviContents fvi;
  fvi.lengthId = static_cast<std::int32_t>(length);
  const std::uint64_t frames = length / (2u * channels);
  // One quick-view value per channel for each started group of kQuickViewFrames frames (rounded
  // up), all 0 for silence.
  fvi.quickView.assign((frames + kQuickViewFrames - 1) / kQuickViewFrames * channels, 0);
  if (!WriteFviFile(FviPathFor(path), fvi)) {
    services.prompter.showMessage("Can't (over)write .fvi file", kWaveEditorCaption, Icon::Error);
  }
  // A failed .fvi write is shown, but the file is still closed and then opened through Open with
  // its checks.
  opened->reset();
  return Open(path, services, window);
}

std::string WaveDocument::title() const {
  return "Wave editor [" + path_.filename().string() + "]";
}

std::uint32_t WaveDocument::alignOffset(std::uint64_t offset) const {
  // For example, in stereo and taking the header as 44 bytes, offset 53 gives data 9, which is cut
  // back to 8, so the result is 52; an offset past dataEnd is first clamped to it.
  offset = std::clamp<std::uint64_t>(offset, kWavHeaderSize, dataEnd());
  const std::uint64_t data = offset - kWavHeaderSize;
  return static_cast<std::uint32_t>(kWavHeaderSize + data - data % frameBytes());
}

void WaveDocument::select(std::uint32_t start, std::uint32_t end) {
  if (end < start) std::swap(start, end);
  selection_ = {alignOffset(start), alignOffset(end)};
}

void WaveDocument::setCursor(std::uint32_t offset) {
  cursor_ = alignOffset(offset);
}

FviContents WaveDocument::waveInfo() const {
  FviContents info = info_;
  info.anchor = flags_.anchor;
  info.loopStart = flags_.loopStart;
  info.loopEnd = flags_.loopEnd;
  info.marks = flags_.marks;
  // The denominator is always written as 4, whatever info_ holds.
  info.tempoDenominator = 4;
  info.lengthId = static_cast<std::int32_t>(dataLength_);
  info.quickView = overview_.values();
  return info;
}

bool WaveDocument::setFlagByAddress(FlagId id, std::int64_t address) {
  // CheckFlagAddress turns the data address into a file offset or refuses it; a notice comes with
  // a corrected address.
  const Result<FlagEntry> entry = CheckFlagAddress(flags_, id, address, frameBytes(), dataLength_);
  if (!entry) {
    report(entry.error());
    return false;
  }
  if (entry->notice) report(*entry->notice);
  FlagValue(flags_, id) = entry->fileOffset;
  return true;
}

bool WaveDocument::placeFlag(FlagKind kind, std::uint32_t offset) {
  const Result<WaveFlags> placed =
      PlaceFlag(flags_, kind, static_cast<std::int32_t>(alignOffset(offset)));
  if (!placed) {
    report(placed.error());
    return false;
  }
  flags_ = *placed;
  return true;
}

void WaveDocument::clearFlag(FlagId id) {
  FlagValue(flags_, id) = kFlagNotSet;
}

bool WaveDocument::waveInfoChanged() const {
  // Without a current .fvi on disk, the info always counts as changed.
  return !savedInfo_ || waveInfo() != *savedInfo_;
}

bool WaveDocument::writeWaveInfo() {
  const FviContents info = waveInfo();
  if (!WriteFviFile(FviPathFor(path_), info)) {
    services_.prompter.showMessage("Can't (over)write .fvi file", kWaveEditorCaption, Icon::Error);
    return false;
  }
  // Both copies now match what was written, so waveInfoChanged is false until the next change.
  info_ = info;
  savedInfo_ = info;
  return true;
}

void WaveDocument::close() {
  // The question is asked only while the file is open; an already closed document just clears its
  // undo list.
  if (file_ && waveInfoChanged()) {
    const Answer answer = services_.prompter.ask(
        "The wave info of " + path_.filename().string() + " has changed.\nUpdate its .fvi file ?",
        kWaveEditorCaption, Buttons::YesNo, Icon::Question);
    if (answer == Answer::Yes) (void)writeWaveInfo();
  }
  file_.reset();
  undo_.clear();
}

Status WaveDocument::writeHeader(std::uint32_t dataLength) {
  return file_->writeAt(0, EncodeWavHeader(MakeWavHeader(channels_, dataLength)));
}

void WaveDocument::setDataLength(std::uint32_t length) {
  const std::uint32_t old = dataLength_;
  dataLength_ = length;
  // For example, mono (groups of 600 bytes) with old 1000 and new 700: edge is 700, so [600, 1000)
  // is refreshed.
  overview_.resize(length);
  // The group that held the old end (or now holds the new end) may have changed its frames.
  const std::uint32_t edge = std::min(old, length);
  const std::uint32_t group = 600u * channels_;
  (void)overview_.refresh(*file_, edge - edge % group, std::max(old, length));
}

WaveOutcome WaveDocument::saveSelection(const std::filesystem::path& target) {
  if (selection_.empty()) {
    report(std::string(kWaveNoSelection));
    return WaveOutcome::Refused;
  }
  std::error_code error;
  // Refuses to overwrite the open file itself, comparing the resolved paths.
  if (std::filesystem::weakly_canonical(target, error) ==
      std::filesystem::weakly_canonical(path_, error)) {
    report("Please select another name,\nnot the current wave name !");
    return WaveOutcome::Refused;
  }
  const std::uint32_t start = selection_.start;
  const std::uint32_t length = selection_.end - start;
  // Written beside the target under a passing name and renamed over it when complete.
  std::filesystem::path partial = target;
  std::string partialName = ".";
  partialName += target.filename().string();
  partialName += ".saving";
  partial.replace_filename(partialName);
  auto opened = services_.files.open(partial, WaveOpenMode::Create);
  if (!opened) {
    report("Can't create file.\n\n" + opened.error());
    return WaveOutcome::Failed;
  }
  WaveFileIo& out = **opened;
  services_.progress.begin(" Saving selection as .wav");
  WaveBlockWork work = blockWork(length);
  StepResult step;
  // Room and header come first; each later step runs only while step is still Done, so the first
  // failure skips the rest and falls through to the single cleanup.
  if (Status room = out.reserve(kWavHeaderSize + length); !room)
    step = {WaveOutcome::Failed, room.error()};
  else if (Status header = out.writeAt(0, EncodeWavHeader(MakeWavHeader(channels_, length)));
           !header)
    step = {WaveOutcome::Failed, header.error()};
  std::uint64_t done = 0;
  // The selection's bytes go straight after the new header; WaveBlockWork reports progress and may
  // cancel.
  if (step.done()) step = work.copy(*file_, start, out, kWavHeaderSize, length, done);
  if (step.done())
    if (Status synced = out.sync(); !synced) step = {WaveOutcome::Failed, synced.error()};
  // The part's overview is read from the written copy after sync, for its .fvi quick view.
  WaveOverview overview;
  overview.reset(channels_, length);
  if (step.done())
    if (Status read = overview.refresh(out, 0, length); !read)
      step = {WaveOutcome::Failed, read.error()};
  // The file is closed before the rename; on any failure the partial file is removed and the
  // target is never touched.
  opened->reset();
  if (step.done()) {
    std::filesystem::rename(partial, target, error);
    if (error) step = {WaveOutcome::Failed, error.message()};
  }
  services_.progress.end();
  if (!step.done()) {
    std::filesystem::remove(partial, error);
    if (step.outcome == WaveOutcome::Failed) report("Can't create file.\n\n" + step.error);
    return step.outcome;
  }
  // The part's wave info: this file's fields, with the flags that lie inside the part.
  FviContents info = waveInfo();
  const auto inside = [&](std::int32_t& flag) {
    if (flag == kFlagNotSet) return;
    const auto offset = static_cast<std::uint32_t>(flag);
    // Flags inside the selection move to the new file: with start 1044, a flag at 2044 becomes
    // 1000 plus the header size; other flags are cleared.
    flag = offset >= start && offset <= selection_.end
               ? static_cast<std::int32_t>(offset - start + kWavHeaderSize)
               : kFlagNotSet;
  };
  WaveFlags flags = flags_;
  ForEachFlag(flags, inside);
  info.anchor = flags.anchor;
  info.loopStart = flags.loopStart;
  info.loopEnd = flags.loopEnd;
  info.marks = flags.marks;
  // A loop needs both of its ends inside the part, otherwise both are cleared.
  if (info.loopStart == kFlagNotSet || info.loopEnd == kFlagNotSet) {
    info.loopStart = kFlagNotSet;
    info.loopEnd = kFlagNotSet;
  }
  info.lengthId = static_cast<std::int32_t>(length);
  info.quickView = overview.values();
  // A failed .fvi write leaves the new .wav in place but reports Failed.
  if (!WriteFviFile(FviPathFor(target), info)) {
    services_.prompter.showMessage("Can't (over)write .fvi file", kWaveEditorCaption, Icon::Error);
    return WaveOutcome::Failed;
  }
  return WaveOutcome::Done;
}

WaveOutcome WaveDocument::rename(const std::filesystem::path& target) {
  std::error_code error;
  // Renaming to the same file does nothing and reports success.
  if (std::filesystem::weakly_canonical(target, error) ==
      std::filesystem::weakly_canonical(path_, error))
    return WaveOutcome::Done;
  const std::filesystem::path fvi = FviPathFor(path_);
  const std::filesystem::path targetFvi = FviPathFor(target);
  // Neither the .wav nor its .fvi may already exist under the new name, so nothing is overwritten.
  if (std::filesystem::exists(target, error) || std::filesystem::exists(targetFvi, error)) {
    report("Can't rename " + path_.filename().string() + ":\n" + target.string() +
           " exists already.");
    return WaveOutcome::Refused;
  }
  // The file is closed before the rename and reopened afterwards under whichever name it ended up
  // with.
  file_.reset();
  const auto reopen = [&]() {
    auto opened = services_.files.open(path_, mode_);
    if (opened) file_ = std::move(*opened);
    return opened.ok();
  };
  std::filesystem::rename(path_, target, error);
  if (error) {
    reopen();
    report("Can't rename " + path_.filename().string() + ":\n" + error.message());
    return WaveOutcome::Failed;
  }
  // A missing .fvi is not an error; the .wav alone moves.
  if (std::filesystem::exists(fvi)) {
    std::filesystem::rename(fvi, targetFvi, error);
    if (error) {
      // Both names stay as they were.
      std::error_code back;
      std::filesystem::rename(target, path_, back);
      reopen();
      report("Can't rename " + fvi.filename().string() + ":\n" + error.message());
      return WaveOutcome::Failed;
    }
  }
  path_ = target;
  // A failed reopen leaves the renamed files in place with file_ empty.
  if (!reopen()) {
    report("Can't open " + path_.string() + "\nIn read/write mode. Check write protection !");
    return WaveOutcome::Failed;
  }
  return WaveOutcome::Done;
}

}  // namespace davuvi
