# Turns the page's script and style sheet into a header of string literals,
# with the SHA-256 of each in base64 for the page's Content-Security-Policy.
# cmake -DSCRIPT=... -DSTYLE=... -DOUT=... -P embed.cmake
set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")

# The base64 form of a SHA-256 digest given in hex (32 bytes: 10 groups of
# three and two bytes left, so one '=' of padding).
function(hex_to_base64 hex out)
  set(result "")
  string(LENGTH "${hex}" length)
  set(i 0)
  while(i LESS length)
    string(SUBSTRING "${hex}" ${i} 6 group)
    string(LENGTH "${group}" glen)
    math(EXPR pad "(6 - ${glen}) / 2")
    while(glen LESS 6)
      string(APPEND group "00")
      string(LENGTH "${group}" glen)
    endwhile()
    math(EXPR value "0x${group}")
    foreach(shift 18 12 6 0)
      math(EXPR index "(${value} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${index} 1 char)
      string(APPEND result "${char}")
    endforeach()
    if(pad GREATER 0)
      string(LENGTH "${result}" rlen)
      math(EXPR cut "${rlen} - ${pad}")
      string(SUBSTRING "${result}" 0 ${cut} result)
      foreach(p RANGE 1 ${pad})
        string(APPEND result "=")
      endforeach()
    endif()
    math(EXPR i "${i} + 6")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(READ "${SCRIPT}" script)
file(READ "${STYLE}" style)
foreach(part script style)
  if("${${part}}" MATCHES "\\)page\"" OR "${${part}}" MATCHES "</")
    message(FATAL_ERROR "${part} holds ')page\"' or '</', which cannot be inlined")
  endif()
endforeach()
file(SHA256 "${SCRIPT}" script_hex)
file(SHA256 "${STYLE}" style_hex)
hex_to_base64("${script_hex}" script_hash)
hex_to_base64("${style_hex}" style_hash)
file(WRITE "${OUT}.tmp"
     "// Generated from tools/gatepaths/html by embed.cmake: do not edit.\n"
     "#pragma once\n"
     "namespace gatepaths::page {\n"
     "inline constexpr const char* kScript = R\"page(${script})page\";\n"
     "inline constexpr const char* kStyle = R\"page(${style})page\";\n"
     "inline constexpr const char* kScriptHash = \"sha256-${script_hash}\";\n"
     "inline constexpr const char* kStyleHash = \"sha256-${style_hash}\";\n"
     "}  // namespace gatepaths::page\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
