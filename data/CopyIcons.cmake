# Copies the icons the build drew (FROM/quardovin-SIDE.png) over the shipped ones
# (TO/SIDExSIDE.png), for each side of SIDES.
foreach(side IN LISTS SIDES)
  file(COPY_FILE ${FROM}/quardovin-${side}.png ${TO}/${side}x${side}.png)
endforeach()
