#   qzproto.f08: an icon button, without viewable item.
1   item=icon
1A  wbs=
1C  label=
1D  icon=
1;  left=
1<  bottom=
1>  width=
1=  height=
1J  text1=
1K  text2=
2A  hotfor=
2E  hotkey=
