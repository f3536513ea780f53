/*
 * Turns what the reader tallied into the steps after the last track. NoteCommand parses one
 * command text Event and records it in the tally, so a later command of a kind replaces an earlier
 * one. FinishLoading then runs in a fixed order. When interactive it first labels tracks, chooses
 * knob types and asks about song text. In every mode it rebuilds the master ruler and stores the
 * song character. When interactive it finally shows the format-0 notice, passes the tallied
 * commands to the result's actions and shows any message.
 */
#include "song/AfterReading.h"

#include "song/SongText.h"

namespace davuvi {

void ReadTally::NoteCommand(std::string_view text) {
  const ParsedCommand command = ParseCommandText(text);
  switch (command.kind) {
    case ParsedCommand::Message:
      message = command.argument;
      break;
    case ParsedCommand::LoadInstrumentGroup:
      // A song may only name an instrument group of the program's own igr folder.
      if (IsBareFileName(command.argument)) instrumentGroup = command.argument;
      break;
    case ParsedCommand::ActivateSampler:
      activateSampler = true;
      break;
    case ParsedCommand::CloseSampler:
      closeSampler = true;
      break;
    case ParsedCommand::SamplerChannelOn:
    case ParsedCommand::SamplerChannelOff:
      samplerChannels[static_cast<std::size_t>(command.channel)] =
          command.kind == ParsedCommand::SamplerChannelOn ? SamplerSwitch::On : SamplerSwitch::Off;
      break;
    case ParsedCommand::None:
      break;
  }
}

void FinishLoading(Song& song, const ReadTally& tally, ReadOptions options, Settings& settings,
                   Prompter& prompter, ReadResult& result) {
  // Quiet or image reads skip every question, notice and label, and leave result.actions at its
  // defaults.
  const bool interactive = !options.quiet && !options.imageMode;
  if (interactive) {
    for (int slot = 0; slot < kTrackSlots; ++slot) {
      const auto& counts = tally.noteOnCount[static_cast<std::size_t>(slot)];
      // A slot whose NoteOns all use 0-based channel 9 gets the label "10"; a slot with no notes
      // or with two channels keeps its label.
      int only = -1;
      int channelsUsed = 0;
      for (int channel = 0; channel < 16; ++channel) {
        if (counts[static_cast<std::size_t>(channel)] > 0) {
          only = channel;
          ++channelsUsed;
        }
      }
      if (channelsUsed == 1) song.track(slot).channelLabel = std::to_string(only + 1);
    }
    if (settings.mixer.setauto) {
      result.actions.knobTypes = AutomaticKnobTypes(tally.controlCounts);
      for (int channel = 0; channel < 16; ++channel) {
        const KnobTypes& types = (*result.actions.knobTypes)[static_cast<std::size_t>(channel)];
        auto& stored = settings.mixer.selectedtype[static_cast<std::size_t>(channel)];
        // Stored back into the settings: the three knob types and then the switch number.
        stored = {types.knob[0], types.knob[1], types.knob[2], types.switchNumber};
      }
    }
    if (settings.karaoke.openwindow)
      AskAboutSongText(tally.lyricCount, tally.textCount, settings, prompter);
  }

  // This runs in every mode, because the reader inserted tempo, key and meter changes with
  // Ruler::Later.
  song.RebuildMasterRuler();
  result.character = tally.character.Result();
  // Past here, quiet and image reads pass on no sampler, instrument-group or message command.
  if (!interactive) return;

  if (result.format == 0) {
    prompter.showMessage(
        "This file is of ONE TRACK format SMF0.\n\nPlease remember that MIDI Davuvi always "
        "saves as SMF1 (multi track).\nDon't save this file inside MIDI Davuvi if you don't want "
        "this.",
        "SMF type", Icon::Exclamation);
    // Only format 0 sets splitChannels.
    result.actions.splitChannels = true;
  }
  result.actions.activateSampler = tally.activateSampler;
  result.actions.closeSampler = tally.closeSampler;
  result.actions.samplerChannels = tally.samplerChannels;
  result.actions.instrumentGroup = tally.instrumentGroup;
  // An empty message text means no message command came.
  if (!tally.message.empty())
    prompter.showMessage(ExpandMessageLineBreaks(tally.message), "Message after loading MIDI file",
                         Icon::None);
}

}  // namespace davuvi
