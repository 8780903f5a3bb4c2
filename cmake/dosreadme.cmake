# Writes the DOS package's README.TXT once FRAMEWRI.COM is linked, with the
# figures of that link: the memory the program needs (__paras in the link
# map, in paragraphs and in bytes) and the program's size.  CR LF text.
#
#   cmake -DCOM=FRAMEWRI.COM -DIN=dos-readme.txt -DOUT=README.TXT -DPROJECT_VERSION=v -P dosreadme.cmake
#
# The map is COM's, beside it (COM.map).
file(STRINGS ${COM}.map line REGEX "^ +0x[0-9a-f]+ +__paras = ")
if(NOT line MATCHES "^ +(0x[0-9a-f]+) ")
	message(FATAL_ERROR "no __paras in ${COM}.map")
endif()
math(EXPR paras ${CMAKE_MATCH_1})
math(EXPR bytes "${paras} * 16")
file(SIZE ${COM} size)

# n with a comma between each three digits, as the text's other figures.
function(thousands var n)
	while(n MATCHES "^([0-9]+)([0-9][0-9][0-9])(,.*)?$")
		set(n "${CMAKE_MATCH_1},${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
	endwhile()
	set(${var} ${n} PARENT_SCOPE)
endfunction()
thousands(DOS_PARAS ${paras})
thousands(DOS_BYTES ${bytes})
thousands(COM_BYTES ${size})
configure_file(${IN} ${OUT} @ONLY NEWLINE_STYLE CRLF)
