#pragma once

// The clipboard format under which a parameter reference travels: a JSON array holding
// connection ID + "/" + parameter path.
inline constexpr char ParameterClipboardFormat[] = "Pellucor_Parameter";
