// The wave editor's operations on the file: copy, delete, insert, mix, volume, transform and
// undo. Each one saves what it will remove or overwrite in its undo file and flushes that to the
// disk, reserves the room it needs, and only then changes the file; when a write fails or Cancel
// is pressed half way, it puts the file back from what it saved before it reports.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

#include "sampler/WavFormat.h"
#include "sampler/WaveEditorOpenCheck.h"
#include "waveeditor/WaveDocument.h"

namespace davuvi {

namespace {

// Copies the whole 16-bit samples of a block into samples, which must hold at least bytes.size() /
// 2 values; an odd last byte is left out, so a 4097-byte block gives 2048 samples.
void SamplesFromBytes(std::span<const std::uint8_t> bytes, std::int16_t* samples) {
  std::memcpy(samples, bytes.data(), bytes.size() / 2 * 2);
}

// The reverse of SamplesFromBytes: writes the block's whole samples back and leaves an odd last
// byte as it was.
void SamplesToBytes(const std::int16_t* samples, std::span<std::uint8_t> bytes) {
  std::memcpy(bytes.data(), samples, bytes.size() / 2 * 2);
}

// A step that stopped, with the reason the file could not be put back when that failed too.
StepResult WithRestore(StepResult step, const Status& restored) {
  // Only a failed restore changes the step: it becomes Failed carrying both reasons. When the
  // restore worked, a cancelled or failed step passes through unchanged.
  if (!restored) {
    step.outcome = WaveOutcome::Failed;
    step.error += "\n\nThe file could not be put back as it was: " + restored.error();
  }
  return step;
}

}  // namespace

// Block work over the open file that reports progress against total bytes. After each write it
// refreshes the overview for the written range. Writes arrive as file offsets, so the callback
// clips away the header: a write from 0 of kWavHeaderSize + 10 bytes refreshes data bytes 0 to 10,
// and a write wholly inside the header refreshes nothing. A failed refresh is ignored.
WaveBlockWork WaveDocument::blockWork(std::uint64_t total) {
  return WaveBlockWork(
      *file_, services_.progress, total, [this](std::uint64_t offset, std::uint64_t length) {
        // Written bytes of the data, as data offsets; the header is not data.
        if (offset + length <= kWavHeaderSize) return;
        const std::uint64_t from = std::max<std::uint64_t>(offset, kWavHeaderSize);
        (void)overview_.refresh(*file_, static_cast<std::uint32_t>(from - kWavHeaderSize),
                                static_cast<std::uint32_t>(offset + length - kWavHeaderSize));
      });
}

// Create mode empties an existing file. Any failure is prefixed with the path, so the user sees
// which file could not be made.
Result<std::unique_ptr<WaveFileIo>> WaveDocument::createFile(const std::filesystem::path& path) {
  auto file = services_.files.open(path, WaveOpenMode::Create);
  if (!file) return Failure("Can't create " + path.string() + "\n\n" + file.error());
  return file;
}

// Snapshots the selection, cursor and flags as they are before the edit, so undo can give them
// back exactly. The file name comes from the undo list; nothing is created here.
WaveUndoEntry WaveDocument::newEntry(const std::string& name, WaveUndoKind kind,
                                     std::uint32_t offset, std::uint32_t length) const {
  WaveUndoEntry entry;
  entry.name = name;
  entry.kind = kind;
  entry.offset = offset;
  entry.length = length;
  entry.selection = selection_;
  entry.cursor = cursor_;
  entry.flags = flags_;
  entry.file = undo_.nextFile();
  return entry;
}

// Keeps the entry only when the step finished, and returns whether it did. The caller uses false
// to leave flags and selection alone.
bool WaveDocument::keepUndo(const StepResult& step, WaveUndoEntry entry) {
  if (step.done()) {
    undo_.push(std::move(entry));
    return true;
  }
  // The operation was put back: its undo file holds nothing anyone needs.
  std::error_code error;
  // Errors are ignored here; a leftover undo file is not fatal.
  std::filesystem::remove(entry.file, error);
  return false;
}

WaveOutcome WaveDocument::ended(const StepResult& step) {
  // A message is shown for Failed only; Cancelled and Refused come back silently.
  services_.progress.end();
  if (step.outcome == WaveOutcome::Failed)
    services_.prompter.showMessage(
        "Can't change " + path_.filename().string() + "\n\n" + step.error, kWaveEditorCaption,
        Icon::Error);
  return step.outcome;
}

StepResult WaveDocument::removeBytes(WaveBlockWork& work, std::uint32_t offset,
                                     std::uint32_t length, WaveFileIo& saveTo) {
  // Saves the range and flushes it before the data file is touched, so the undo file holds the
  // bytes even if the program stops during the move.
  std::uint64_t saved = 0;
  StepResult step = work.copy(*file_, offset, saveTo, 0, length, saved);
  // If saving fails, the data file is still untouched and needs no restore.
  if (!step.done()) return step;
  if (Status synced = saveTo.sync(); !synced) return {WaveOutcome::Failed, synced.error()};

  const std::uint32_t end = dataEnd();
  // Example: end 1000, offset 200 and length 300 give a tail of 500 bytes, moved from 500 down to
  // 200, and a file cut to 700.
  const std::uint32_t tail = end - offset - length;
  std::uint64_t moved = 0;
  // Cancel is switched off so the restore itself runs to the end. unmove takes back the bytes
  // counted in moved, and the saved bytes are copied back only when that worked.
  const auto putBack = [&](StepResult stopped) {
    work.stopCancelling();
    Status restored = work.unmove(offset + length, offset, tail, moved);
    std::uint64_t copied = 0;
    if (restored) {
      const StepResult back = work.copy(saveTo, 0, *file_, offset, length, copied);
      if (!back.done()) restored = Failure(back.error);
    }
    return WithRestore(std::move(stopped), restored);
  };
  step = work.move(offset + length, offset, tail, moved);
  if (!step.done()) return putBack(std::move(step));
  // Until the cut the file keeps its old length, so putBack can move the tail back without growing
  // the file first.
  if (Status cut = file_->resize(end - length); !cut)
    return putBack({WaveOutcome::Failed, cut.error()});
  if (Status header = writeHeader(dataLength_ - length); !header) {
    // The file is already cut, so it is grown back to end before putBack moves the tail up again.
    // If growing fails too, that reason is added to the report.
    Status grown = file_->resize(end);
    StepResult stopped = putBack({WaveOutcome::Failed, header.error()});
    return grown ? stopped : WithRestore(std::move(stopped), grown);
  }
  // The data length changes only once the header on disk says the same.
  setDataLength(dataLength_ - length);
  return {};
}

StepResult WaveDocument::insertBytes(WaveBlockWork& work, std::uint32_t offset, WaveFileIo& source,
                                     std::uint32_t length) {
  // Grows the file, moves the tail up by length, copies source into the gap, then writes the
  // header. Example: end 1000, offset 400 and length 200 grow the file to 1200, move 600 bytes
  // from 400 to 600, and fill 400 to 600 from source.
  const std::uint32_t end = dataEnd();
  const std::uint32_t tail = end - offset;
  // All the room first: a full disk refuses the insert before anything moved.
  if (Status room = file_->reserve(std::uint64_t{end} + length); !room)
    return {WaveOutcome::Failed, room.error()};
  if (Status grown = file_->resize(std::uint64_t{end} + length); !grown)
    return {WaveOutcome::Failed, grown.error()};
  const std::uint32_t oldLength = dataLength_;
  // The data length and overview grow before the move, so the refreshes the block work makes for
  // the moved and copied bytes fall inside the overview. putBack shrinks them again only when the
  // file was put back.
  dataLength_ += length;
  overview_.resize(dataLength_);
  std::uint64_t moved = 0;
  const auto putBack = [&](StepResult stopped) {
    work.stopCancelling();
    Status restored = work.unmove(offset, offset + length, tail, moved);
    if (restored) restored = file_->resize(end);
    if (restored) setDataLength(oldLength);
    return WithRestore(std::move(stopped), restored);
  };
  StepResult step = work.move(offset, offset + length, tail, moved);
  if (!step.done()) return putBack(std::move(step));
  std::uint64_t copied = 0;
  step = work.copy(source, 0, *file_, offset, length, copied);
  if (!step.done()) return putBack(std::move(step));
  if (Status header = writeHeader(dataLength_); !header)
    return putBack({WaveOutcome::Failed, header.error()});
  return {};
}

StepResult WaveDocument::replaceBytes(WaveBlockWork& work, std::uint32_t offset,
                                      std::uint32_t length, WaveFileIo& saveTo,
                                      const WaveBlockWork::BlockChange& change) {
  // Saves the range and flushes it, then change rewrites the range block by block in place. done
  // counts the bytes already rewritten, so putBack copies back only those.
  std::uint64_t saved = 0;
  StepResult step = work.copy(*file_, offset, saveTo, 0, length, saved);
  if (!step.done()) return step;
  if (Status synced = saveTo.sync(); !synced) return {WaveOutcome::Failed, synced.error()};
  std::uint64_t done = 0;
  const auto putBack = [&](StepResult stopped) {
    work.stopCancelling();
    std::uint64_t copied = 0;
    const StepResult back = work.copy(saveTo, 0, *file_, offset, done, copied);
    return WithRestore(std::move(stopped), back.done() ? Status{} : Status(Failure(back.error)));
  };
  step = work.rewrite(offset, length, change, done);
  if (!step.done()) return putBack(std::move(step));
  // A header found wrong on opening is right from the first change on.
  if (Status header = writeHeader(dataLength_); !header)
    return putBack({WaveOutcome::Failed, header.error()});
  return {};
}

WaveOutcome WaveDocument::copy(WaveCopyBuffer& buffer) {
  if (selection_.empty()) {
    report(std::string(kWaveNoSelection));
    return WaveOutcome::Refused;
  }
  // The selection holds file offsets; they go straight to the buffer with the channel count.
  return buffer.fill(*file_, selection_.start, selection_.end - selection_.start, channels_,
                     services_.prompter, services_.progress);
}

WaveOutcome WaveDocument::deleteSelection() {
  if (selection_.empty()) {
    report(std::string(kWaveNoSelection));
    return WaveOutcome::Refused;
  }
  const std::uint32_t start = selection_.start;
  const std::uint32_t length = selection_.end - start;
  WaveUndoEntry entry = newEntry("Delete", WaveUndoKind::Removed, start, length);
  auto saveTo = createFile(entry.file);
  if (!saveTo) {
    report(saveTo.error());
    return WaveOutcome::Failed;
  }
  services_.progress.begin(" Deleting ...");
  // Counts the length saved to the undo file plus the tail moved down behind the selection.
  WaveBlockWork work = blockWork(std::uint64_t{length} + (dataEnd() - selection_.end));
  const StepResult step = removeBytes(work, start, length, **saveTo);
  // The undo file is closed before keepUndo, which may delete it.
  saveTo->reset();
  if (!keepUndo(step, std::move(entry))) return ended(step);
  // Flags, selection and cursor change only after a finished delete; a delete that was put back
  // leaves them as they were.
  FlagsAfterDelete(flags_, static_cast<std::int32_t>(start),
                   static_cast<std::int32_t>(start + length));
  selection_ = {};
  cursor_ = start;
  return ended(step);
}

// Asks before converting the copy buffer to the file's channel count. An answer of No, or a
// conversion that does not finish, stops the caller with nothing changed.
bool WaveDocument::matchBufferChannels(WaveCopyBuffer& buffer) {
  if (buffer.channels() == channels_) return true;
  const std::string question =
      channels_ == 2 ? "Current file is stereo, but copy buffer is mono\nConvert buffer to stereo ?"
                     : "Current file is mono, but copy buffer is stereo\nConvert buffer to mono ?";
  if (services_.prompter.ask(question, "Channel confusion", Buttons::YesNo, Icon::Question) !=
      Answer::Yes)
    return false;
  return buffer.convert(channels_, services_.prompter, services_.progress) == WaveOutcome::Done;
}

WaveOutcome WaveDocument::insert(WaveCopyBuffer& buffer) {
  if (buffer.empty()) {
    report("The copy buffer is empty.");
    return WaveOutcome::Refused;
  }
  if (!matchBufferChannels(buffer)) return WaveOutcome::Cancelled;
  // Rounds down to whole frames: a 1003-byte buffer in a file with 4-byte frames inserts 1000
  // bytes.
  const std::uint32_t length = buffer.length() - buffer.length() % frameBytes();
  // Keeps every file offset within a signed 32-bit value, the type in which the flags hold
  // positions.
  if (std::uint64_t{dataLength_} + length > 0x7FFFFFFF - kWavHeaderSize) {
    report("Can't change " + path_.filename().string() + "\n\nThe file would grow too long.");
    return WaveOutcome::Refused;
  }
  auto source = buffer.openForReading();
  if (!source) {
    report("Can't open " + buffer.file().string());
    return WaveOutcome::Failed;
  }
  const std::uint32_t at = cursor_;
  WaveUndoEntry entry = newEntry("Insert", WaveUndoKind::Inserted, at, length);
  // Nothing of the file is lost by an insert; the entry's file stays empty.
  auto undoFile = createFile(entry.file);
  if (!undoFile) {
    report(undoFile.error());
    return WaveOutcome::Failed;
  }
  // The empty undo file is closed at once. Undoing an insert needs only the offset and length
  // stored in the entry.
  undoFile->reset();
  services_.progress.begin(" Inserting ...");
  // Counts the inserted length plus the tail moved up behind the cursor.
  WaveBlockWork work = blockWork(std::uint64_t{length} + (dataEnd() - at));
  const StepResult step = insertBytes(work, at, **source, length);
  if (!keepUndo(step, std::move(entry))) return ended(step);
  FlagsAfterInsert(flags_, static_cast<std::int32_t>(at), static_cast<std::int32_t>(length));
  // Selection bounds at or after the insert point move by length. Selection 100 to 300 with 50
  // bytes inserted at 200 becomes 100 to 350; with the insert at 100 it becomes 150 to 350. The
  // last check keeps the end from falling below the start.
  if (selection_.start >= at) selection_.start += length;
  if (selection_.end >= at && !selection_.empty()) selection_.end += length;
  if (selection_.end < selection_.start) selection_.end = selection_.start;
  return ended(step);
}

// The common path of every in-place change: it makes the undo file, rewrites offset to offset +
// length through change, and keeps the entry if that finished. The work is twice the length, one
// pass to save and one to rewrite.
WaveOutcome WaveDocument::overwrite(const std::string& name, std::string_view status,
                                    std::uint32_t offset, std::uint32_t length,
                                    const WaveBlockWork::BlockChange& change) {
  WaveUndoEntry entry = newEntry(name, WaveUndoKind::Overwritten, offset, length);
  auto saveTo = createFile(entry.file);
  if (!saveTo) {
    report(saveTo.error());
    return WaveOutcome::Failed;
  }
  services_.progress.begin(status);
  WaveBlockWork work = blockWork(2ull * length);
  const StepResult step = replaceBytes(work, offset, length, **saveTo, change);
  saveTo->reset();
  // Nothing else changes after an overwrite, so the result of keepUndo is not needed.
  keepUndo(step, std::move(entry));
  return ended(step);
}

WaveOutcome WaveDocument::changeVolume(std::int32_t percent) {
  if (selection_.empty()) {
    report(std::string(kWaveNoSelection));
    return WaveOutcome::Refused;
  }
  std::vector<std::int16_t> samples(kWaveBlockBytes / 2);
  return overwrite("Volume", " Changing volume ...", selection_.start,
                   selection_.end - selection_.start,
                   [&](std::uint64_t, std::span<std::uint8_t> block) {
                     const std::size_t count = block.size() / 2;
                     SamplesFromBytes(block, samples.data());
                     for (std::size_t i = 0; i < count; ++i)
                       samples[i] = ChangeVolume(samples[i], percent);
                     SamplesToBytes(samples.data(), block);
                     return Status{};
                   });
}

WaveOutcome WaveDocument::changeVolume(const VolumeCurve& curve) {
  if (selection_.empty()) {
    report(std::string(kWaveNoSelection));
    return WaveOutcome::Refused;
  }
  const std::uint32_t start = selection_.start;
  const std::uint32_t frames = (selection_.end - start) / frameBytes();
  // The curve is read at a position from 0 at the selection's first frame to 1 at its last. last
  // is at least 1, so a one-frame selection reads position 0 instead of dividing by zero. Example:
  // 5 frames give last 4, so frame 2 reads 0.5.
  const double last = std::max<double>(frames - 1.0, 1.0);
  std::vector<std::int16_t> samples(kWaveBlockBytes / 2);
  return overwrite("Volume", " Changing volume ...", start, selection_.end - start,
                   [&](std::uint64_t offset, std::span<std::uint8_t> block) {
                     SamplesFromBytes(block, samples.data());
                     const std::size_t count = block.size() / 2;
                     // Block offsets are file offsets, turned here into a frame index within the
                     // selection. i / channels_ adds the frame of sample i, so in stereo sample 5
                     // belongs to frame firstFrame + 2.
                     const std::uint64_t firstFrame = (offset - start) / frameBytes();
                     for (std::size_t i = 0; i < count; ++i) {
                       const double position =
                           static_cast<double>(firstFrame + i / channels_) / last;
                       samples[i] = ChangeVolume(samples[i], curve.percentAt(position));
                     }
                     SamplesToBytes(samples.data(), block);
                     return Status{};
                   });
}

WaveOutcome WaveDocument::mix(WaveCopyBuffer& buffer, const MixPlacement& placement) {
  if (buffer.empty()) {
    report("The copy buffer is empty.");
    return WaveOutcome::Refused;
  }
  if (!matchBufferChannels(buffer)) return WaveOutcome::Cancelled;
  const auto loaded = buffer.samples();
  if (!loaded) {
    report("Can't open " + buffer.file().string());
    return WaveOutcome::Failed;
  }
  const std::vector<std::int16_t>& source = *loaded;
  // The buffer is stretched to placement.frames frames, or keeps its own length when that is 0.
  // The length is cut at the end of the data, and a mix that reaches nothing is refused without a
  // message.
  const std::uint64_t stretched =
      placement.frames != 0 ? placement.frames : source.size() / channels_;
  const std::uint32_t start = alignOffset(placement.offset);
  const std::uint32_t length = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(stretched * frameBytes(), dataEnd() - start));
  if (length == 0) return WaveOutcome::Refused;
  std::vector<std::int16_t> samples(kWaveBlockBytes / 2);
  return overwrite("Mix", " Mixing copy buffer ...", start, length,
                   [&](std::uint64_t offset, std::span<std::uint8_t> block) {
                     SamplesFromBytes(block, samples.data());
                     const std::size_t frames = block.size() / frameBytes();
                     const std::uint64_t firstFrame = (offset - start) / frameBytes();
                     std::int32_t frame[2] = {0, 0};
                     for (std::size_t i = 0; i < frames; ++i) {
                       // Each file frame takes the buffer frame at its place in the stretched
                       // length. That frame is brought to sample range by MixSample, scaled by its
                       // channel's volume, and mixed onto the sample already there.
                       StretchedFrame(source, channels_, firstFrame + i, stretched, frame);
                       for (std::uint16_t c = 0; c < channels_; ++c) {
                         const std::int16_t added =
                             ChangeVolume(MixSample(frame[c], 0), placement.volumePercent[c]);
                         std::int16_t& sample = samples[i * channels_ + c];
                         sample = MixSample(sample, added);
                       }
                     }
                     SamplesToBytes(samples.data(), block);
                     return Status{};
                   });
}

WaveOutcome WaveDocument::transform(SampleTransform& effect, bool delayReleaseArea) {
  if (selection_.empty()) {
    report(std::string(kWaveNoSelection));
    return WaveOutcome::Refused;
  }
  const std::uint32_t start = selection_.start;
  const std::uint32_t end = selection_.end;
  std::uint32_t areaEnd = end;
  // The rewritten area reaches on to the nearest set mark at or after the selection end, aligned
  // to a frame, so the effect's tail after the selection is written too. Without such a mark the
  // transform is refused.
  if (delayReleaseArea) {
    std::int64_t nearest = -1;
    for (const std::int32_t mark : flags_.marks)
      if (mark != kFlagNotSet && mark >= static_cast<std::int32_t>(end) &&
          (nearest < 0 || mark < nearest))
        nearest = mark;
    if (nearest < 0) {
      report("Delay release area :\nThere is no mark right beside the selection !");
      return WaveOutcome::Refused;
    }
    areaEnd = alignOffset(static_cast<std::uint64_t>(nearest));
  }
  if (Status started = effect.start(channels_); !started) {
    report(started.error());
    return WaveOutcome::Failed;
  }
  std::vector<std::int16_t> samples(kWaveBlockBytes / 2);
  std::vector<float> in[2], out[2];
  for (std::uint16_t c = 0; c < channels_; ++c) {
    // One float buffer per channel, sized for the frames of one block; a mono file passes no
    // second channel.
    in[c].resize(kWaveBlockBytes / frameBytes());
    out[c].resize(kWaveBlockBytes / frameBytes());
  }
  const WaveOutcome outcome = overwrite(
      "Transform", " Pushing data thru transform filter ...", start, areaEnd - start,
      [&](std::uint64_t offset, std::span<std::uint8_t> block) {
        SamplesFromBytes(block, samples.data());
        const std::size_t frames = block.size() / frameBytes();
        // Frames of the selection go through the effect; behind it the effect hears silence
        // and its tail is added to what is there.
        const std::size_t selected = static_cast<std::size_t>(
            std::min<std::uint64_t>(frames, offset < end ? (end - offset) / frameBytes() : 0));
        for (std::size_t i = 0; i < frames; ++i)
          for (std::uint16_t c = 0; c < channels_; ++c)
            in[c][i] =
                i < selected ? static_cast<float>(samples[i * channels_ + c]) / 32768.0f : 0.0f;
        const float* inputs[2] = {in[0].data(), channels_ == 2 ? in[1].data() : nullptr};
        float* outputs[2] = {out[0].data(), channels_ == 2 ? out[1].data() : nullptr};
        effect.process(inputs, outputs, frames);
        for (std::size_t i = 0; i < frames; ++i)
          for (std::uint16_t c = 0; c < channels_; ++c) {
            // Output is scaled back by 32768, as input was scaled down. Selected samples are
            // replaced by the output; later ones keep their sound with the output added.
            const auto value = static_cast<std::int32_t>(std::lround(out[c][i] * 32768.0f));
            std::int16_t& sample = samples[i * channels_ + c];
            sample = i < selected ? MixSample(value, 0) : MixSample(sample, value);
          }
        SamplesToBytes(samples.data(), block);
        return Status{};
      });
  // The effect is stopped whatever the outcome of the overwrite.
  effect.stop();
  return outcome;
}

WaveOutcome WaveDocument::undo() {
  // Takes back the last entry from its saved file. Only a finished undo restores flags, selection
  // and cursor and drops the entry; a stopped one keeps the entry, so undo can be tried again.
  if (undo_.empty()) return WaveOutcome::Refused;
  const WaveUndoEntry entry = undo_.last();
  auto saved = services_.files.open(entry.file, WaveOpenMode::Read);
  if (!saved) {
    report("Unable to open UNDO-file");
    return WaveOutcome::Failed;
  }
  // What the undo itself removes or overwrites, so that it too can be taken back half way.
  std::filesystem::path scratchPath = entry.file;
  scratchPath += "-back";
  services_.progress.begin(" Un-doing " + entry.name + " ...");
  StepResult step;
  const auto scratch = [&]() -> std::unique_ptr<WaveFileIo> {
    auto file = createFile(scratchPath);
    if (!file) {
      step = {WaveOutcome::Failed, file.error()};
      return nullptr;
    }
    return std::move(*file);
  };
  switch (entry.kind) {
    // Removed bytes are inserted back from the undo file. An insert loses nothing, so it needs no
    // scratch file.
    case WaveUndoKind::Removed: {
      WaveBlockWork work = blockWork(std::uint64_t{entry.length} + (dataEnd() - entry.offset));
      step = insertBytes(work, entry.offset, **saved, entry.length);
      break;
    }
    case WaveUndoKind::Inserted:
      if (auto back = scratch()) {
        WaveBlockWork work = blockWork(dataEnd() - entry.offset);
        // The inserted bytes are saved to the scratch file, so a stopped undo can put them back.
        step = removeBytes(work, entry.offset, entry.length, *back);
      }
      break;
    case WaveUndoKind::Overwritten:
      if (auto back = scratch()) {
        WaveBlockWork work = blockWork(2ull * entry.length);
        WaveFileIo& from = **saved;
        step = replaceBytes(work, entry.offset, entry.length, *back,
                            [&](std::uint64_t offset, std::span<std::uint8_t> block) {
                              // Block offsets are file offsets, so each block's original bytes lie
                              // at offset - entry.offset in the undo file.
                              return from.readAt(offset - entry.offset, block);
                            });
      }
      break;
  }
  std::error_code error;
  // The scratch file is deleted whether the undo finished or not.
  std::filesystem::remove(scratchPath, error);
  if (!step.done()) return ended(step);
  flags_ = entry.flags;
  selection_ = entry.selection;
  cursor_ = entry.cursor;
  undo_.popLast();
  return ended(step);
}

}  // namespace davuvi
