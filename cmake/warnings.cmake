# lyraskein_warnings(TARGET): the warnings every target of the project is
# built with, errors with LYRASKEIN_WERROR (as continuous integration builds).
function(lyraskein_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(LYRASKEIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
