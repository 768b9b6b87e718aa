# Renders the application icon (SVG) into a Windows icon with the sizes
# 16, 24, 32, 48, 64, 128 and 256 px, 32 bits per pixel (RGBA).
#   cmake -DSVG=<app_icon.svg> -DICO=<out.ico> -DWORK=<scratch folder>
#         -DMAGICK=<ImageMagick: magick or convert> [-DRSVG=<rsvg-convert>] -P make_icon.cmake
# With rsvg-convert each size is rasterised from the vector drawing; without
# it (Windows), ImageMagick rasterises the SVG itself.
set(sizes 16 24 32 48 64 128 256)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(pngs)
foreach(size ${sizes})
  set(png ${WORK}/icon_${size}.png)
  if(RSVG)
    execute_process(COMMAND ${RSVG} -w ${size} -h ${size} -o ${png} ${SVG} RESULT_VARIABLE rc)
  else()
    execute_process(COMMAND ${MAGICK} -background none -density 384 ${SVG} -resize ${size}x${size} ${png}
                    RESULT_VARIABLE rc)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make_icon: cannot render ${SVG} at ${size} px")
  endif()
  list(APPEND pngs PNG32:${png})
endforeach()
execute_process(COMMAND ${MAGICK} ${pngs} ${ICO} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_icon: cannot write ${ICO}")
endif()
