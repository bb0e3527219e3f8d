/* The FreeType modules the cross builds keep: TrueType outlines and their hinting, and the
   gray-scale rasteriser. The overlay's face is TrueType; every other module would be dead weight
   in the page and the .exe. */
FT_USE_MODULE(FT_Driver_ClassRec, tt_driver_class)
FT_USE_MODULE(FT_Module_Class, sfnt_module_class)
FT_USE_MODULE(FT_Renderer_Class, ft_smooth_renderer_class)
