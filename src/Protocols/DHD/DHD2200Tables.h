#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The RM2200D's control surface: the main panel's buttons, and per fader its buttons, LEDs and
// status bits. A table's position is the protocol's number minus 1 (key, button) or the bit number
// (LED, status bit).

constexpr int DHD2200DefaultPort = 2200;
constexpr int DHD2200FaderCount = 16;

constexpr bool IsDHD2200Fader(int64_t iFader)
{
  return iFader >= 1 && iFader <= DHD2200FaderCount;
}

// One element: the last part of its parameter path, and the caption shown to the operator.
struct TParameterIDAndCaption {
  std::string_view ID;
  std::string_view Caption;
};

inline constexpr std::array<TParameterIDAndCaption, 32> DHDMainButtons{{
    {"default", "Default"},   {"loadset", "Load Set"},   {"loadch", "Load Ch"},     {"menu", "Menu"},
    {"f1", "F1"},             {"f2", "F2"},              {"f3", "F3"},              {"f4", "F4"},
    {"esc", "Esc"},           {"ok", "OK"},              {"gain", "Gain"},          {"eqhigh", "EQ High"},
    {"dyn", "Dyn"},           {"fctsel", "Fct Sel"},     {"panbal", "Pan/Bal"},     {"eqmid", "EQ Mid"},
    {"aux1", "Aux 1"},        {"input", "Input"},        {"filter", "Filter"},      {"eqlow", "EQ Low"},
    {"aux2", "Aux 2"},        {"cfout", "CF Out"},       {"gp1", "GP 1"},           {"gp2", "GP 2"},
    {"gp3", "GP 3"},          {"gp4", "GP 4"},           {"monext", "Mon Ext"},     {"monselector", "Mon Selector"},
    {"monpgm2", "Mon Pgm 2"}, {"monpgm1", "Mon Pgm 1"},  {"talk1", "Talk 1"},       {"talk2", "Talk 2"},
}};

inline constexpr std::array<TParameterIDAndCaption, 5> DHDFaderButtons{{
    {"program1", "Program 1"}, {"program2", "Program 2"}, {"select", "Select"}, {"cue", "Cue"}, {"on", "On"},
}};

inline constexpr std::array<TParameterIDAndCaption, 15> DHDFaderLEDs{{
    {"inputlevel", "Input Level"}, {"inputerror", "Input Error"}, {"cfout", "CF Out"},
    {"gain", "Gain"},              {"panbal", "Pan/Bal"},         {"program1", "Program 1"},
    {"program2", "Program 2"},     {"eq", "EQ"},                  {"dyn", "Dyn"},
    {"aux1", "Aux1"},              {"aux2", "Aux2"},              {"select", "Select"},
    {"cue", "Cue"},                {"onbutton", "On Button"},     {"channelon", "Channel On Indicator"},
}};

inline constexpr std::array<TParameterIDAndCaption, 4> DHDFaderStatus{{
    {"inputmute", "Input Mute"}, {"timer", "Timer"}, {"faderstart", "Faderstart"},
    {"loadsetup", "Enable Load Channel Setup"},
}};

// The LEDs whose state is also the fader's cue and channel-on parameter.
constexpr size_t DHD2200CueLED = 12;
constexpr size_t DHD2200ChannelOnLED = 14;
static_assert(DHDFaderLEDs[DHD2200CueLED].ID == "cue" && DHDFaderLEDs[DHD2200ChannelOnLED].ID == "channelon");
